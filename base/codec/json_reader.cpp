#include "base/codec/json_reader.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "base/utf.h"

namespace zuvo::base::codec {
namespace {

// Bytes that end the fast scan of a string: the quote, the backslash and the controls.
constexpr bool kStringStop[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


// A number too large or too small for a double: true when it is too large.
bool magnitude_overflows(std::string_view num) {
  std::size_t i = 0;
  if (i < num.size() && num[i] == '-') ++i;
  long long int_digits = 0;
  bool seen_nonzero = false;
  for (; i < num.size() && is_digit(num[i]); ++i) {
    if (num[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
  }
  long long frac_zeros = 0;
  if (i < num.size() && num[i] == '.') {
    ++i;
    bool counting = !seen_nonzero;
    for (; i < num.size() && is_digit(num[i]); ++i) {
      if (counting && num[i] == '0') ++frac_zeros;
      else counting = false;
    }
  }
  long long exp = 0;
  bool exp_negative = false;
  if (i < num.size() && (num[i] == 'e' || num[i] == 'E')) {
    ++i;
    if (i < num.size() && (num[i] == '+' || num[i] == '-')) exp_negative = num[i++] == '-';
    for (; i < num.size() && is_digit(num[i]); ++i) {
      if (exp < 100000000) exp = exp * 10 + (num[i] - '0');
    }
  }
  if (exp_negative) exp = -exp;
  long long magnitude = seen_nonzero ? int_digits + exp : exp - frac_zeros;
  return magnitude > 0;
}

}  // namespace

bool valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Eight ASCII bytes at a time.
    while (end - p >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      if (chunk & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p >= end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t need;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) <= need) return false;
    for (std::size_t k = 1; k <= need; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if ((need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    p += need + 1;
  }
  return true;
}

std::string JsonNumber::found() const {
  switch (kind) {
    case Kind::unsigned_int: return msg::found_unsigned(u);
    case Kind::negative_int: return msg::found_signed(i);
    case Kind::floating: return msg::found_float(f);
  }
  return {};
}

bool JsonReader::fail(std::string_view reason) {
  if (failed_) return false;
  failed_ = true;
  err_has_pos_ = true;
  err_index_ = pos_;
  err_message_ = reason;
  return false;
}

bool JsonReader::fail_peek(std::string_view reason) {
  if (failed_) return false;
  failed_ = true;
  err_has_pos_ = true;
  err_index_ = pos_ < text_.size() ? pos_ + 1 : text_.size();
  err_message_ = reason;
  return false;
}

bool JsonReader::fail_custom(std::string message) {
  if (failed_) return false;
  failed_ = true;
  err_has_pos_ = false;
  err_message_ = std::move(message);
  return false;
}

JsonError JsonReader::error() const {
  return positioned(err_message_, text_, err_has_pos_ ? err_index_ : pos_);
}

bool JsonReader::read_string(std::string_view& out) {
  ++pos_;  // the opening quote
  scratch_.clear();
  std::size_t start = pos_;
  const std::size_t n = text_.size();
  const char* data = text_.data();
  for (;;) {
    while (pos_ < n && !kStringStop[static_cast<unsigned char>(data[pos_])]) ++pos_;
    if (pos_ == n) return fail(msg::kEofString);
    char c = data[pos_];
    if (c == '"') {
      if (scratch_.empty()) {
        out = text_.substr(start, pos_ - start);
      } else {
        scratch_.append(data + start, pos_ - start);
        out = scratch_;
      }
      ++pos_;
      if (validate_utf8_ && !valid_utf8(out)) return fail(msg::kInvalidCodePoint);
      return true;
    }
    if (c == '\\') {
      scratch_.append(data + start, pos_ - start);
      ++pos_;
      if (!parse_escape()) return false;
      start = pos_;
      continue;
    }
    ++pos_;
    return fail(msg::kControlChar);
  }
}

bool JsonReader::read_string_in_place(std::string_view& out, bool& had_escape) {
  if (!read_string(out)) return false;
  had_escape = !scratch_.empty() && out.data() == scratch_.data();
  return !had_escape;
}

bool JsonReader::parse_escape() {
  if (pos_ == text_.size()) return fail(msg::kEofString);
  char c = text_[pos_++];
  switch (c) {
    case '"': scratch_ += '"'; return true;
    case '\\': scratch_ += '\\'; return true;
    case '/': scratch_ += '/'; return true;
    case 'b': scratch_ += '\b'; return true;
    case 'f': scratch_ += '\f'; return true;
    case 'n': scratch_ += '\n'; return true;
    case 'r': scratch_ += '\r'; return true;
    case 't': scratch_ += '\t'; return true;
    case 'u': return parse_unicode_escape();
    default: return fail(msg::kInvalidEscape);
  }
}

bool JsonReader::decode_hex(std::uint32_t& out) {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail(msg::kEofString);
  }
  std::uint32_t v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(text_[pos_ + k]);
    if (h < 0) ok = false;
    v = (v << 4) | static_cast<std::uint32_t>(h < 0 ? 0 : h);
  }
  pos_ += 4;
  if (!ok) return fail(msg::kInvalidEscape);
  out = v;
  return true;
}

bool JsonReader::parse_unicode_escape() {
  std::uint32_t n;
  if (!decode_hex(n)) return false;
  if (n >= 0xDC00 && n <= 0xDFFF) return fail(msg::kLoneSurrogate);
  if (n < 0xD800 || n > 0xDBFF) {
    base::append_utf8(scratch_, static_cast<char32_t>(n));
    return true;
  }
  for (char expected : {'\\', 'u'}) {
    if (pos_ == text_.size()) return fail(msg::kEofString);
    bool match = text_[pos_] == expected;
    ++pos_;
    if (!match) return fail(msg::kUnexpectedEndOfHex);
  }
  std::uint32_t n2;
  if (!decode_hex(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(msg::kLoneSurrogate);
  base::append_utf8(scratch_, static_cast<char32_t>((((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000));
  return true;
}

bool JsonReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ == text_.size()) return fail(msg::kEofValue);
    char c = text_[pos_++];
    if (c != expected) return fail(msg::kExpectedIdent);
  }
  return true;
}

bool JsonReader::read_number(JsonNumber& out) {
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ == text_.size()) return fail(msg::kEofValue);
  char c = text_[pos_++];
  std::uint64_t significand = 0;
  if (c == '0') {
    if (is_digit(peek())) return fail_peek(msg::kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    significand = static_cast<std::uint64_t>(c - '0');
    for (;;) {
      int d = peek();
      if (!is_digit(d)) break;
      std::uint64_t digit = static_cast<std::uint64_t>(d - '0');
      if (significand > (UINT64_MAX - digit) / 10) {
        // Beyond 64 bits: the integer is read as a floating-point number.
        while (is_digit(peek())) ++pos_;
        return parse_decimal_or_exponent(negative, start, out);
      }
      significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return fail(msg::kInvalidNumber);
  }
  int next = peek();
  if (next == '.' || next == 'e' || next == 'E') return parse_decimal_or_exponent(negative, start, out);
  if (!negative) {
    out.kind = JsonNumber::Kind::unsigned_int;
    out.u = significand;
  } else if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
    out.kind = JsonNumber::Kind::negative_int;
    out.i = static_cast<std::int64_t>(0 - significand);
  } else {
    // "-0" and integers below -2^63 are floating-point numbers.
    out.kind = JsonNumber::Kind::floating;
    out.f = -static_cast<double>(significand);
  }
  return true;
}

bool JsonReader::parse_decimal_or_exponent(bool negative, std::size_t start, JsonNumber& out) {
  if (peek() == '.') {
    ++pos_;
    if (!is_digit(peek())) return fail_peek(pos_ < text_.size() ? msg::kInvalidNumber : msg::kEofValue);
    while (is_digit(peek())) ++pos_;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    if (peek() == '+' || peek() == '-') ++pos_;
    if (pos_ == text_.size()) return fail(msg::kEofValue);
    char c = text_[pos_++];
    if (!is_digit(c)) return fail(msg::kInvalidNumber);
    while (is_digit(peek())) ++pos_;
  }
  std::string_view num = text_.substr(start, pos_ - start);
  double value = 0;
  auto r = std::from_chars(num.data(), num.data() + num.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitude_overflows(num)) return fail(msg::kNumberOutOfRange);
    value = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc{}) {
    return fail(msg::kInvalidNumber);
  }
  out.kind = JsonNumber::Kind::floating;
  out.f = value;
  return true;
}

bool JsonReader::parse_colon() {
  int c = peek_ws();
  if (c == ':') {
    ++pos_;
    return true;
  }
  return fail_peek(c < 0 ? msg::kEofObject : msg::kExpectedColon);
}

int JsonReader::next_element(bool& first) {
  int c = peek_ws();
  if (c == ']') return 0;
  if (c < 0) return fail_peek(msg::kEofList), -1;
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
  } else if (first) {
    first = false;
  } else {
    return fail_peek(msg::kExpectedListCommaOrEnd), -1;
  }
  if (c == ']') return fail_peek(msg::kTrailingComma), -1;
  if (c < 0) return fail_peek(msg::kEofValue), -1;
  return 1;
}

int JsonReader::next_key(bool& first) {
  int c = peek_ws();
  if (c == '}') return 0;
  if (c < 0) return fail_peek(msg::kEofObject), -1;
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
  } else if (first) {
    first = false;
  } else {
    return fail_peek(msg::kExpectedObjectCommaOrEnd), -1;
  }
  if (c == '"') return 1;
  if (c == '}') return fail_peek(msg::kTrailingComma), -1;
  if (c < 0) return fail_peek(msg::kEofValue), -1;
  return fail_peek(msg::kKeyMustBeString), -1;
}

bool JsonReader::end_seq(bool ok) {
  int c = peek_ws();
  if (c == ']') {
    ++pos_;
    return ok;
  }
  if (c == ',') {
    ++pos_;
    int d = peek_ws();
    if (!ok) return false;
    return fail_peek(d == ']' ? msg::kTrailingComma : msg::kTrailingCharacters);
  }
  if (!ok) return false;
  return fail_peek(c < 0 ? msg::kEofList : msg::kTrailingCharacters);
}

bool JsonReader::end_map(bool ok) {
  int c = peek_ws();
  if (c == '}') {
    ++pos_;
    return ok;
  }
  if (!ok) return false;
  if (c == ',') return fail_peek(msg::kTrailingComma);
  return fail_peek(c < 0 ? msg::kEofObject : msg::kTrailingCharacters);
}

bool JsonReader::finish() {
  if (peek_ws() >= 0) return fail_peek(msg::kTrailingCharacters);
  return true;
}

bool JsonReader::fail_invalid_type(std::string_view expected) {
  std::string found;
  int c = peek();
  switch (c) {
    case 'n':
      ++pos_;
      if (!parse_ident("ull")) return false;
      found = "unit value";
      break;
    case 't':
      ++pos_;
      if (!parse_ident("rue")) return false;
      found = msg::found_bool(true);
      break;
    case 'f':
      ++pos_;
      if (!parse_ident("alse")) return false;
      found = msg::found_bool(false);
      break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      JsonNumber n;
      if (!read_number(n)) return false;
      found = n.found();
      break;
    }
    case '"': {
      std::string_view s;
      if (!read_string(s)) return false;
      found = msg::found_string(s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return fail_peek(msg::kExpectedValue);
  }
  fail_custom(msg::invalid_type(found, expected));
  fix_position();
  return false;
}

bool JsonReader::skip_string() {
  ++pos_;
  const std::size_t n = text_.size();
  for (;;) {
    while (pos_ < n && !kStringStop[static_cast<unsigned char>(text_[pos_])]) ++pos_;
    if (pos_ == n) return fail(msg::kEofString);
    char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c != '\\') return fail(msg::kControlChar);
    ++pos_;
    if (pos_ == n) return fail(msg::kEofString);
    char e = text_[pos_++];
    switch (e) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
      case 'u': {
        std::uint32_t ignored;
        if (!decode_hex(ignored)) return false;
        break;
      }
      default: return fail(msg::kInvalidEscape);
    }
  }
}

bool JsonReader::skip_value() {
  // Open containers as a byte stack on the heap: deep input cannot exhaust the call stack.
  std::string stack;
  int enclosing = 0;
  for (;;) {
    int c = peek_ws();
    int frame = 0;
    switch (c) {
      case -1: return fail_peek(msg::kEofValue);
      case 'n': ++pos_; if (!parse_ident("ull")) return false; break;
      case 't': ++pos_; if (!parse_ident("rue")) return false; break;
      case 'f': ++pos_; if (!parse_ident("alse")) return false; break;
      case '"': if (!skip_string()) return false; break;
      case '[':
      case '{':
        if (enclosing != 0) stack += static_cast<char>(enclosing);
        enclosing = 0;
        ++pos_;
        frame = c;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return fail_peek(msg::kExpectedValue);
        if (c == '-') ++pos_;
        char d = pos_ < text_.size() ? text_[pos_] : '\0';
        ++pos_;
        if (d == '0') {
          if (is_digit(peek())) return fail_peek(msg::kInvalidNumber);
        } else if (d >= '1' && d <= '9') {
          while (is_digit(peek())) ++pos_;
        } else {
          if (pos_ > text_.size()) pos_ = text_.size();
          return fail(msg::kInvalidNumber);
        }
        if (peek() == '.') {
          ++pos_;
          if (!is_digit(peek())) return fail_peek(msg::kInvalidNumber);
          while (is_digit(peek())) ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
          ++pos_;
          if (peek() == '+' || peek() == '-') ++pos_;
          char e = pos_ < text_.size() ? text_[pos_] : '\0';
          ++pos_;
          if (!is_digit(e)) {
            if (pos_ > text_.size()) pos_ = text_.size();
            return fail(msg::kInvalidNumber);
          }
          while (is_digit(peek())) ++pos_;
        }
        break;
      }
    }
    bool accept_comma;
    if (frame != 0) {
      accept_comma = false;
    } else if (enclosing != 0) {
      frame = enclosing;
      enclosing = 0;
      accept_comma = true;
    } else if (!stack.empty()) {
      frame = stack.back();
      stack.pop_back();
      accept_comma = true;
    } else {
      return true;
    }
    for (;;) {
      int d = peek_ws();
      if (d == ',' && accept_comma) {
        ++pos_;
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        ++pos_;
        if (stack.empty()) return true;
        frame = stack.back();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (d < 0) return fail_peek(frame == '[' ? msg::kEofList : msg::kEofObject);
      if (accept_comma)
        return fail_peek(frame == '[' ? msg::kExpectedListCommaOrEnd : msg::kExpectedObjectCommaOrEnd);
      break;
    }
    if (frame == '{') {
      int d = peek_ws();
      if (d != '"') return fail_peek(d < 0 ? msg::kEofObject : msg::kKeyMustBeString);
      if (!skip_string()) return false;
      if (!parse_colon()) return false;
    }
    enclosing = frame;
  }
}

}  // namespace zuvo::base::codec
