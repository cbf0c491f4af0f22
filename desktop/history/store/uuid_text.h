#pragma once
// The UUID texts of history entries: the 36-character hyphenated form, hex digits of either case.
// Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::history::store {

// An upper-case copy when `text` is a hyphenated UUID text (8-4-4-4-12 hex digits), else none.
std::optional<std::string> uuid_text_upper(std::string_view text);

}  // namespace zuvo::desktop::history::store
