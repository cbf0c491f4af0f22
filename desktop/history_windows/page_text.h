#pragma once
// Text helpers of the History page: Unicode trimming and lower-casing (the full lower-case mapping,
// not case folding), path base names and typed member look-ups of entry objects. Pure and
// thread-safe.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::history_windows {

// Without the Unicode white space at both ends.
std::string_view trim_text(std::string_view text);
// The full Unicode lower-case mapping (so "ẞ" lowers to "ß" and "ß" stays as it is).
std::string lower_text(std::string_view text);
// The part after the last "\" or "/"; the whole text when it has neither.
std::string_view path_base_name(std::string_view path);
// The member when the value is an object holding it as a JSON string; else null.
const std::string* text_member(const nlohmann::json& value, std::string_view key);
const nlohmann::json* object_member(const nlohmann::json& value, std::string_view key);

}  // namespace zuvo::desktop::history_windows
