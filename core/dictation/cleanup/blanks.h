#pragma once
// Unicode White_Space trimming of UTF-8 text, for the cleanup texts. Thread-safe.

#include <string_view>

namespace zuvo::core::dictation::cleanup {

bool is_blank(char32_t c);
std::string_view trim_blanks(std::string_view text);

}  // namespace zuvo::core::dictation::cleanup
