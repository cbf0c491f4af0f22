#pragma once
// Character-level helpers shared by the text rewrites: UTF-8 stepping, the character classes
// they name, full per-character case mappings, and the bound on every rewritten text.
// All functions are pure and thread-safe. Broken UTF-8 reads as one U+FFFD per byte and is
// copied through unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text-spacing/utf8_chars.h"

namespace zuvo::core::text_rewrite {

// Every text a rewrite produces is at most this many bytes.
inline constexpr std::size_t kMaxResultBytes = 262'144;

// Appends `piece` only when the result stays within kMaxResultBytes.
bool append_bounded(std::string& output, std::string_view piece);

// UTF-8 stepping: the character at a byte, or the one ending at a byte.
using text_spacing::Char;
using text_spacing::char_at;
using text_spacing::char_before;

bool is_white_space(char32_t c);       // Unicode White_Space
bool is_invisible_format(char32_t c);  // U+00AD, U+200B..200F, U+202A..202E, U+2060..206F, U+FEFF
bool is_letter(char32_t c);            // general category L*
bool is_number(char32_t c);            // N*
bool is_decimal_digit(char32_t c);     // Nd
bool is_nonspacing_mark(char32_t c);   // Mn
bool is_mark(char32_t c);              // Mn or Mc
bool is_connector_punctuation(char32_t c);  // Pc
bool is_lowercase(char32_t c);              // Lowercase property
bool is_uppercase(char32_t c);              // Uppercase property
// Scripts written without spaces, Hangul included, which never count for word boundaries.
bool is_no_space_script(char32_t c);

// Full lower- and upper-case mapping of one character, without context rules.
void append_lower(std::string& out, char32_t c);
void append_upper(std::string& out, char32_t c);
// Each character replaced by its full lower-case mapping.
std::string lower_each(std::string_view text);
// The same, as characters.
std::u32string lower_chars(std::string_view text);

// A lower-cased copy with a map back to the original's byte offsets: one entry per character
// (folded offset, original offset) and a final entry for the two lengths.
struct FoldedText {
  std::string text;
  std::vector<std::size_t> folded_offsets;
  std::vector<std::size_t> original_offsets;
  // The original offset for a folded offset that starts a character (or is the end); npos when
  // it falls inside a character's expansion.
  std::size_t to_original(std::size_t folded) const;
  std::size_t to_folded(std::size_t original) const;  // same for the other direction
};
FoldedText fold_with_map(std::string_view text);

std::string_view trim_white_space(std::string_view text);
std::size_t char_count(std::string_view text);

}  // namespace zuvo::core::text_rewrite
