#pragma once
// Trimming Unicode white space (the White_Space property) from both ends of UTF-8 text.
// Pure, thread-safe.

#include <string_view>

namespace zuvo::desktop::local_speech_windows {

// `text` without leading and trailing white space; invalid UTF-8 stops the trim where it starts.
std::string_view trim_white_space(std::string_view text);

}  // namespace zuvo::desktop::local_speech_windows
