#include "core/dictation/cleanup/blanks.h"

#include <cstdint>

namespace zuvo::core::dictation::cleanup {
namespace {

// Decodes the character that starts at `i`; malformed bytes count as one non-blank character.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    length = 1;
    return 0xFFFD;
  }
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
  length = n;
  return c;
}

}  // namespace

bool is_blank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_blanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t n = 0;
    if (!is_blank(decode_at(text, begin, n))) break;
    begin += n;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    std::size_t n = 0;
    const bool blank = is_blank(decode_at(text, i, n));
    i += n;
    if (!blank) end = i;
  }
  return text.substr(begin, end - begin);
}

}  // namespace zuvo::core::dictation::cleanup
