#include "text-spacing/utf8_chars.h"

namespace zuvo::text_spacing {

Char char_at(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  const Char broken{0xFFFD, pos, pos + 1, false};
  if (lead < 0x80) return {lead, pos, pos + 1, true};
  std::size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    need = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return broken;
  }
  if (pos + need >= s.size()) return broken;
  for (std::size_t k = 1; k <= need; ++k) {
    const unsigned char c = byte(pos + k);
    if ((c & 0xC0) != 0x80) return broken;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return broken;
  return {cp, pos, pos + need + 1, true};
}

Char char_before(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  const std::size_t floor = end >= 4 ? end - 4 : 0;
  while (start > floor && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  const Char c = char_at(s, start);
  if (c.end == end) return c;
  return {0xFFFD, end - 1, end, false};
}

}  // namespace zuvo::text_spacing
