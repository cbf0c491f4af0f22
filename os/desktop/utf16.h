#pragma once
// UTF-8 <-> UTF-16 as the desktop speaks UTF-16: invalid UTF-8 sequences and
// unpaired surrogates become U+FFFD. Pure functions, any thread.

#include <string>
#include <string_view>

namespace zuvo::os {

std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

}  // namespace zuvo::os
