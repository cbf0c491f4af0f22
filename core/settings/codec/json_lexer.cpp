#include "core/settings/codec/json_lexer.h"

#include "base/utf.h"

namespace zuvo::core::settings::codec::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool in_range(std::string_view in, std::size_t pos, unsigned char lo, unsigned char hi) {
  if (pos >= in.size()) return false;
  const auto b = static_cast<unsigned char>(in[pos]);
  return b >= lo && b <= hi;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `pos`, or -1.
long read_hex4(std::string_view in, std::size_t pos) {
  if (in.size() - pos < 4) return -1;
  long unit = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int h = hex_value(in[pos + i]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view in, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(in[pos]);
  if (lead < 0x80) return 1;
  // Second-byte ranges exclude overlong forms, surrogates and code points above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t len = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (!in_range(in, pos + 1, lo, hi)) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (!in_range(in, pos + i, 0x80, 0xBF)) return 0;
  }
  return len;
}

bool is_valid_utf8(std::string_view in) {
  std::size_t pos = 0;
  while (pos < in.size()) {
    if (static_cast<unsigned char>(in[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t len = utf8_sequence_length(in, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}


std::expected<std::size_t, JsonError> scan_number(std::string_view in, std::size_t pos) {
  if (in[pos] == '-') ++pos;
  if (pos >= in.size() || !is_digit(in[pos])) return malformed(JsonErrorCode::number);
  // A leading zero ends the integer part; whatever digit follows is the caller's to refuse.
  if (in[pos] == '0') {
    ++pos;
  } else {
    while (pos < in.size() && is_digit(in[pos])) ++pos;
  }
  if (pos < in.size() && in[pos] == '.') {
    ++pos;
    if (pos >= in.size() || !is_digit(in[pos])) return malformed(JsonErrorCode::number);
    while (pos < in.size() && is_digit(in[pos])) ++pos;
  }
  if (pos < in.size() && (in[pos] == 'e' || in[pos] == 'E')) {
    ++pos;
    if (pos < in.size() && (in[pos] == '+' || in[pos] == '-')) ++pos;
    if (pos >= in.size() || !is_digit(in[pos])) return malformed(JsonErrorCode::number);
    while (pos < in.size() && is_digit(in[pos])) ++pos;
  }
  return pos;
}

std::expected<std::size_t, JsonError> scan_literal(std::string_view in, std::size_t pos,
                                                   std::string_view word) {
  if (in.substr(pos, word.size()) != word) return malformed(JsonErrorCode::syntax);
  return pos + word.size();
}

std::expected<std::size_t, JsonError> decode_escape(std::string_view in, std::size_t pos,
                                                    std::string& out) {
  if (pos >= in.size()) return malformed(JsonErrorCode::escape);
  switch (in[pos]) {
    case '"': out.push_back('"'); return pos + 1;
    case '\\': out.push_back('\\'); return pos + 1;
    case '/': out.push_back('/'); return pos + 1;
    case 'b': out.push_back('\b'); return pos + 1;
    case 'f': out.push_back('\f'); return pos + 1;
    case 'n': out.push_back('\n'); return pos + 1;
    case 'r': out.push_back('\r'); return pos + 1;
    case 't': out.push_back('\t'); return pos + 1;
    case 'u': break;
    default: return malformed(JsonErrorCode::escape);
  }
  const long unit = read_hex4(in, pos + 1);
  if (unit < 0) return malformed(JsonErrorCode::escape);
  pos += 5;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return malformed(JsonErrorCode::lone_surrogate);
  if (unit < 0xD800 || unit > 0xDBFF) {
    base::append_utf8(out, static_cast<char32_t>(unit));
    return pos;
  }
  if (in.substr(pos, 2) != "\\u") return malformed(JsonErrorCode::lone_surrogate);
  const long low = read_hex4(in, pos + 2);
  if (low < 0) return malformed(JsonErrorCode::escape);
  if (low < 0xDC00 || low > 0xDFFF) return malformed(JsonErrorCode::lone_surrogate);
  base::append_utf8(out, static_cast<char32_t>(0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00)));
  return pos + 6;
}

}  // namespace zuvo::core::settings::codec::detail
