#pragma once
// Text helpers of the settings rules: ASCII case folding, UTF-16 lengths,
// white-space trimming and Unicode lower-casing. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo::core::settings {

// Equal when only ASCII letters differ in case (lengths must match).
bool ascii_iequals(std::string_view a, std::string_view b);
std::string ascii_lower(std::string_view text);

// Length in UTF-16 code units of UTF-8 text: 2 for a character above U+FFFF, else 1.
std::size_t utf16_length(std::string_view utf8);

// `text` without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The Unicode default lower-case mapping of UTF-8 text (invalid bytes kept as U+FFFD).
std::string unicode_lower(std::string_view utf8);

}  // namespace zuvo::core::settings
