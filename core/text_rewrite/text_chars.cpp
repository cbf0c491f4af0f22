#include "core/text_rewrite/text_chars.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>

#include "base/utf.h"

namespace zuvo::core::text_rewrite {
namespace {

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

std::uint32_t gc_mask(char32_t c) { return U_GET_GC_MASK(static_cast<UChar32>(c)); }

using CaseMap = std::int32_t (*)(UChar*, std::int32_t, const UChar*, std::int32_t, const char*,
                                 UErrorCode*);

// Maps one character alone, so no context rule (such as the final sigma) can apply.
void append_mapped(std::string& out, char32_t c, CaseMap map) {
  UChar src[2];
  std::int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t len = map(dest, 8, src, src_len, "", &status);
  if (U_FAILURE(status) || len > 8) {
    base::append_utf8(out, c);
    return;
  }
  for (std::int32_t i = 0; i < len;) {
    UChar32 m;
    U16_NEXT_UNSAFE(dest, i, m);
    base::append_utf8(out, static_cast<char32_t>(m));
  }
}

}  // namespace

bool append_bounded(std::string& output, std::string_view piece) {
  if (output.size() + piece.size() > kMaxResultBytes) return false;
  output.append(piece);
  return true;
}

bool is_white_space(char32_t c) {
  return in(c, 0x09, 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         in(c, 0x2000, 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_invisible_format(char32_t c) {
  return c == 0xAD || in(c, 0x200B, 0x200F) || in(c, 0x202A, 0x202E) || in(c, 0x2060, 0x206F) ||
         c == 0xFEFF;
}

bool is_letter(char32_t c) {
  if (c < 0x80) return in(c, 'a', 'z') || in(c, 'A', 'Z');
  return (gc_mask(c) & U_GC_L_MASK) != 0;
}

bool is_number(char32_t c) {
  if (c < 0x80) return in(c, '0', '9');
  return (gc_mask(c) & U_GC_N_MASK) != 0;
}

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return in(c, '0', '9');
  return (gc_mask(c) & U_GC_ND_MASK) != 0;
}

bool is_nonspacing_mark(char32_t c) { return c >= 0x300 && (gc_mask(c) & U_GC_MN_MASK) != 0; }

bool is_mark(char32_t c) { return c >= 0x300 && (gc_mask(c) & (U_GC_MN_MASK | U_GC_MC_MASK)) != 0; }

bool is_connector_punctuation(char32_t c) {
  if (c < 0x80) return c == '_';
  return (gc_mask(c) & U_GC_PC_MASK) != 0;
}

bool is_lowercase(char32_t c) {
  if (c < 0x80) return in(c, 'a', 'z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return in(c, 'A', 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_no_space_script(char32_t c) {
  if (c < 0x0E00) return false;
  return in(c, 0x0E00, 0x0EFF) || in(c, 0x1000, 0x109F) || in(c, 0x1100, 0x11FF) ||
         in(c, 0x1780, 0x17FF) || in(c, 0x3040, 0x30FF) || in(c, 0x31F0, 0x31FF) ||
         in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xA960, 0xA97F) ||
         in(c, 0xA9E0, 0xA9FF) || in(c, 0xAA60, 0xAA7F) || in(c, 0xAC00, 0xD7A3) ||
         in(c, 0xD7B0, 0xD7FF) || in(c, 0xF900, 0xFAFF) || in(c, 0xFF65, 0xFF9F) ||
         in(c, 0x1AFF0, 0x1AFFF) || in(c, 0x1B000, 0x1B16F) || in(c, 0x20000, 0x323AF);
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(in(c, 'A', 'Z') ? c + ('a' - 'A') : c);
    return;
  }
  append_mapped(out, c, &u_strToLower);
}

void append_upper(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(in(c, 'a', 'z') ? c - ('a' - 'A') : c);
    return;
  }
  append_mapped(out, c, &u_strToUpper);
}

std::string lower_each(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Char c = char_at(text, i);
    if (c.valid) {
      append_lower(out, c.cp);
    } else {
      out += text[i];
    }
    i = c.end;
  }
  return out;
}

std::u32string lower_chars(std::string_view text) {
  const std::string lowered = lower_each(text);
  std::u32string out;
  out.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size();) {
    const Char c = char_at(lowered, i);
    out += c.cp;
    i = c.end;
  }
  return out;
}

FoldedText fold_with_map(std::string_view text) {
  FoldedText f;
  f.text.reserve(text.size());
  f.folded_offsets.reserve(text.size() + 1);
  f.original_offsets.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const Char c = char_at(text, i);
    f.folded_offsets.push_back(f.text.size());
    f.original_offsets.push_back(i);
    if (c.valid) {
      append_lower(f.text, c.cp);
    } else {
      f.text += text[i];
    }
    i = c.end;
  }
  f.folded_offsets.push_back(f.text.size());
  f.original_offsets.push_back(text.size());
  return f;
}

namespace {
std::size_t map_offset(const std::vector<std::size_t>& from, const std::vector<std::size_t>& to,
                       std::size_t offset) {
  const auto it = std::lower_bound(from.begin(), from.end(), offset);
  if (it == from.end() || *it != offset) return std::string_view::npos;
  return to[static_cast<std::size_t>(it - from.begin())];
}
}  // namespace

std::size_t FoldedText::to_original(std::size_t folded) const {
  return map_offset(folded_offsets, original_offsets, folded);
}

std::size_t FoldedText::to_folded(std::size_t original) const {
  return map_offset(original_offsets, folded_offsets, original);
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const Char c = char_at(text, 0);
    if (!is_white_space(c.cp)) break;
    text.remove_prefix(c.end);
  }
  while (!text.empty()) {
    const Char c = char_before(text, text.size());
    if (!is_white_space(c.cp)) break;
    text.remove_suffix(text.size() - c.start);
  }
  return text;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = char_at(text, i).end) ++n;
  return n;
}

}  // namespace zuvo::core::text_rewrite
