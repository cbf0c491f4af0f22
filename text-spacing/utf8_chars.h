#pragma once
// Stepping through UTF-8 one character at a time, for text that may be broken: a byte that
// starts no well-formed sequence reads as one U+FFFD of one byte. Pure and thread-safe.

#include <cstddef>
#include <string_view>

namespace zuvo::text_spacing {

struct Char {
  char32_t cp = 0;
  std::size_t start = 0;  // byte offsets in the text
  std::size_t end = 0;
  bool valid = true;  // false for a byte that starts no well-formed sequence
};

// The character at byte `pos` (requires pos < text.size()).
Char char_at(std::string_view text, std::size_t pos);
// The character that ends at byte `end` (requires 0 < end <= text.size()).
Char char_before(std::string_view text, std::size_t end);

}  // namespace zuvo::text_spacing
