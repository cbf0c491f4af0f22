#pragma once
// Text rules of the vocabulary code: Unicode white-space trimming, UTF-16 lengths, full Unicode
// lower-casing, NFC normalisation and control-character tests. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo::desktop::my_words_windows {

std::string_view trim_text(std::string_view text);
std::size_t utf16_units(std::string_view text);
std::string lower_text(std::string_view text);
// NFC form; invalid UTF-8 is kept as it is.
std::string nfc_text(std::string_view text);
// U+0000..U+001F or U+007F; with `allow_line_breaks`, TAB, LF and CR do not count.
bool has_control_char(std::string_view text, bool allow_line_breaks = false);

}  // namespace zuvo::desktop::my_words_windows
