#include "desktop/local_speech_windows/white_space.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace zuvo::desktop::local_speech_windows {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point that starts at text[0] and its length; nothing when the bytes are not UTF-8.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto byte = static_cast<std::uint8_t>(text[i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length]) return std::nullopt;  // overlong
  return std::pair{cp, length};
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (auto cp = decode(text)) {
    if (!is_white_space(cp->first)) break;
    text.remove_prefix(cp->second);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    auto cp = decode(text.substr(start));
    if (!cp || start + cp->second != text.size() || !is_white_space(cp->first)) break;
    text.remove_suffix(cp->second);
  }
  return text;
}

}  // namespace zuvo::desktop::local_speech_windows
