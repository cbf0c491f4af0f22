#pragma once
// Turning names from a mirror manifest into safe file names. Pure, thread-safe;
// nothing here looks at the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::stt_core::manager {

// Every character other than an ASCII letter, digit, '-' or '.' becomes one '_'.
std::string sanitize_file_name(std::string_view text);

// The text after the last '/', the whole text when it holds none.
std::string url_last_segment(std::string_view url);

// `folder` joined with `name`, or nothing when the name has a root, a drive or
// share prefix, or a ".." component. Both '/' and '\' separate components.
std::optional<std::filesystem::path> join_inside(const std::filesystem::path& folder,
                                                 std::string_view name);

}  // namespace zuvo::stt_core::manager
