#include "text-spacing/needs_leading_space.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "text-spacing/utf8_chars.h"

namespace zuvo::text_spacing {
namespace {

std::optional<Char> before(std::string_view s, const Char& c) {
  if (c.start == 0) return std::nullopt;
  return char_before(s, c.start);
}

std::optional<Char> after(std::string_view s, const Char& c) {
  if (c.end >= s.size()) return std::nullopt;
  return char_at(s, c.end);
}

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

bool is_white_space(char32_t c) {
  return in(c, 0x09, 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         in(c, 0x2000, 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_ascii_alnum(char32_t c) { return in(c, 'a', 'z') || in(c, 'A', 'Z') || in(c, '0', '9'); }

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return is_ascii_alnum(c);
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool is_word_char(char32_t c) { return c == '_' || is_alphanumeric(c); }

bool is_letter(char32_t c) {
  if (c < 0x80) return in(c, 'a', 'z') || in(c, 'A', 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_combining_mark(char32_t c) {
  if (c < 0x300) return false;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool is_hangul(char32_t c) {
  return in(c, 0x1100, 0x11FF) || in(c, 0xA960, 0xA97F) || in(c, 0xAC00, 0xD7A3) ||
         in(c, 0xD7B0, 0xD7FF);
}

bool is_unspaced_script(char32_t c) {
  if (c < 0x0E00 || is_hangul(c)) return false;
  return in(c, 0x0E00, 0x0EFF) || in(c, 0x1000, 0x109F) || in(c, 0x1780, 0x17FF) ||
         in(c, 0x3040, 0x30FF) || in(c, 0x31F0, 0x31FF) || in(c, 0x3400, 0x4DBF) ||
         in(c, 0x4E00, 0x9FFF) || in(c, 0xA9E0, 0xA9FF) || in(c, 0xAA60, 0xAA7F) ||
         in(c, 0xF900, 0xFAFF) || in(c, 0xFF65, 0xFF9F) || in(c, 0x1AFF0, 0x1AFFF) ||
         in(c, 0x1B000, 0x1B16F) || in(c, 0x20000, 0x323AF);
}

bool is_cjk_like(char32_t c) {
  if (is_unspaced_script(c)) return true;
  if (is_hangul(c)) return false;
  return in(c, 0x0F00, 0x0FFF) || in(c, 0x2E80, 0x2FDF) || in(c, 0x3000, 0x303F) ||
         in(c, 0x3100, 0x312F) || in(c, 0xFE10, 0xFE1F) || in(c, 0xFE30, 0xFE4F) ||
         in(c, 0xFF00, 0xFFEF);
}

constexpr std::u32string_view kOpeningMarks =
    U"([{\u2018\u201A\u201C\u201E\u2039\u00A1\u00AB\u00BF";
constexpr std::u32string_view kClosingMarks =
    U"!%),.:;?]}\u00BB\u060C\u061B\u061F\u2019\u201D\u2026\u203A\u0964\u0965\u06D4";
constexpr std::u32string_view kGlueSigns = U"#/@\\_";
constexpr std::u32string_view kCurrencySigns = U"$\u00A3\u00A5\u20A9\u20AC\u20B9";
constexpr std::u32string_view kDashes = U"-\u2013\u2014";
// What may stand before a straight quote that then opens a quotation.
constexpr std::u32string_view kBeforeOpeningQuote =
    U"\"'(-:=[{\u2018\u201A\u201C\u201E\u2039\u00A1\u00AB\u00BF";
constexpr std::u32string_view kAddressContinuation = U"#&./:=?";
constexpr std::array<std::string_view, 20> kElisionWords = {
    "c",   "d",    "j",    "l",    "m",    "n",     "s",      "t",      "qu",     "un",
    "all", "dell", "nell", "sull", "dall", "jusqu", "lorsqu", "puisqu", "quoiqu", "presqu"};

// CR LF becomes LF, line-like separators become LF, invisible characters are dropped.
std::string prepare_context(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      i += 2;
      continue;
    }
    const Char c = char_at(text, i);
    i = c.end;
    const char32_t cp = c.cp;
    if (cp == 0x0B || cp == 0x0D || cp == 0x2028 || cp == 0x2029 || cp == 0xFFFC) {
      out += '\n';
    } else if (cp == 0 || cp == 0xAD || in(cp, 0x200B, 0x200F) || in(cp, 0x202A, 0x202E) ||
               in(cp, 0x2060, 0x206F) || cp == 0xFEFF) {
      continue;
    } else {
      out.append(text.substr(c.start, c.end - c.start));
    }
  }
  return out;
}

std::string lower_full(std::string_view word) {
  std::u16string in16;
  for (std::size_t i = 0; i < word.size();) {
    const Char c = char_at(word, i);
    i = c.end;
    UChar buf[2];
    std::int32_t n = 0;
    U16_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c.cp));
    in16.append(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n));
  }
  std::u16string lower(in16.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t len =
      u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<std::int32_t>(lower.size()),
                   reinterpret_cast<const UChar*>(in16.data()),
                   static_cast<std::int32_t>(in16.size()), "", &status);
  if (U_FAILURE(status)) return {};
  std::string out(static_cast<std::size_t>(len) * 3, '\0');
  std::int32_t out_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &out_len,
              reinterpret_cast<const UChar*>(lower.data()), len, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(out_len));
  return out;
}

bool straight_quote_opens(std::string_view ctx, const Char& quote) {
  const auto prev = before(ctx, quote);
  return !prev || is_white_space(prev->cp) || one_of(prev->cp, kBeforeOpeningQuote);
}

bool is_elision(std::string_view ctx, const Char& apostrophe) {
  if (apostrophe.cp != U'\'' && apostrophe.cp != 0x2019) return false;
  auto prev = before(ctx, apostrophe);
  if (!prev || !is_letter(prev->cp)) return false;
  std::size_t word_start = prev->start;
  std::size_t longest = 0;
  for (const auto w : kElisionWords) longest = std::max(longest, w.size());
  // A longer run cannot lower-case to an elision word, so the walk back stays short.
  std::size_t letters = 1;
  while (true) {
    const auto p = before(ctx, *prev);
    if (!p) break;
    if (!is_letter(p->cp)) {
      if (is_word_char(p->cp)) return false;
      break;
    }
    if (++letters > longest * 2) return false;
    prev = p;
    word_start = p->start;
  }
  const std::string lowered = lower_full(ctx.substr(word_start, apostrophe.start - word_start));
  return std::find(kElisionWords.begin(), kElisionWords.end(), lowered) != kElisionWords.end();
}

bool holds_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Char c = char_at(text, i);
    if (is_white_space(c.cp)) return true;
    i = c.end;
  }
  return false;
}

bool continues_address(std::string_view ctx, std::size_t base_end, const Char& c,
                       std::string_view insertion) {
  if (!one_of(c.cp, kAddressContinuation)) return false;
  std::size_t token_start = base_end;
  while (token_start > 0) {
    const Char p = char_before(ctx, token_start);
    if (is_white_space(p.cp)) break;
    token_start = p.start;
  }
  const std::string_view token = ctx.substr(token_start, base_end - token_start);
  if (token.find("://") == std::string_view::npos && token.find('@') == std::string_view::npos) {
    return false;
  }
  return !holds_white_space(insertion);
}

enum class Verdict { no_space, go_on };

// Rule 12: decided by the first character of the insertion.
Verdict by_first(std::string_view insertion, const Char& first, std::string_view ctx,
                 const Char& c) {
  const auto next = after(insertion, first);
  if (one_of(first.cp, kClosingMarks)) {
    if ((first.cp == ':' || first.cp == ';') && next && next->cp == '-') {
      const auto third = after(insertion, *next);
      if (third && (third->cp == '(' || third->cp == ')')) return Verdict::go_on;
    }
    return Verdict::no_space;
  }
  if (first.cp == '"' || first.cp == '\'') {
    if (!next || is_white_space(next->cp) || one_of(next->cp, kClosingMarks) || next->cp == '"' ||
        next->cp == '\'') {
      return Verdict::no_space;
    }
    if (first.cp == '\'' && (next->cp == 's' || next->cp == 'S')) {
      const auto third = after(insertion, *next);
      if (!third || !is_word_char(third->cp)) return Verdict::no_space;
    }
    return Verdict::go_on;
  }
  if (first.cp == '-') {
    if (next && is_alphanumeric(next->cp)) return Verdict::no_space;
    return Verdict::go_on;
  }
  if (in(first.cp, '0', '9') && (c.cp == ',' || c.cp == '.' || c.cp == ':')) {
    const auto prev = before(ctx, c);
    if (prev && in(prev->cp, '0', '9')) return Verdict::no_space;
  }
  return Verdict::go_on;
}

}  // namespace

bool needs_leading_space(std::string_view preceding, std::string_view insertion) {
  if (insertion.empty()) return false;
  const std::string prepared = prepare_context(preceding);
  const std::string_view ctx = prepared;
  if (ctx.empty()) return false;
  const Char last = char_before(ctx, ctx.size());
  if (is_white_space(last.cp)) return false;
  const Char first = char_at(insertion, 0);
  if (is_white_space(first.cp)) return false;

  // The base character: the last one that is not a combining mark.
  Char c = last;
  bool skipped_marks = false;
  while (is_combining_mark(c.cp)) {
    if (c.start == 0) return false;
    skipped_marks = true;
    c = char_before(ctx, c.start);
  }
  if (skipped_marks && !is_alphanumeric(c.cp)) return false;
  const std::size_t base_end = c.end;

  if (is_unspaced_script(c.cp) || is_cjk_like(first.cp)) return false;

  // A bare list marker on the current line: "- " before the dictated item.
  {
    const std::string_view head = ctx.substr(0, base_end);
    const std::size_t lf = head.rfind('\n');
    std::string_view line = lf == std::string_view::npos ? head : head.substr(lf + 1);
    while (!line.empty()) {
      const Char w = char_at(line, 0);
      if (!is_white_space(w.cp)) break;
      line.remove_prefix(w.end);
    }
    if (line == "-" || line == "*" || line == "+" || line == "\u2022") return true;
  }

  if (one_of(c.cp, kOpeningMarks)) return false;
  if ((c.cp == '"' || c.cp == '\'') && straight_quote_opens(ctx, c)) return false;
  if (is_elision(ctx, c)) return false;
  if (one_of(c.cp, kGlueSigns)) return false;
  if (one_of(c.cp, kCurrencySigns)) {
    const auto prev = before(ctx, c);
    if (!prev || !is_word_char(prev->cp)) return false;
  }
  if (one_of(c.cp, kDashes)) {
    const auto prev = before(ctx, c);
    if (!prev || !is_white_space(prev->cp)) return false;
  }
  if (by_first(insertion, first, ctx, c) == Verdict::no_space) return false;
  if (continues_address(ctx, base_end, c, insertion)) return false;
  return true;
}

}  // namespace zuvo::text_spacing
