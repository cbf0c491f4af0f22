#pragma once
// Small text helpers of the take's options. Pure.

#include <string>
#include <string_view>

namespace zuvo::hub::dictation::take {

// Trims Unicode white space (as UTF-8) at both ends.
std::string_view trim_space(std::string_view text);
// Lowers ASCII letters A to Z only.
std::string ascii_lower(std::string_view text);

}  // namespace zuvo::hub::dictation::take
