#pragma once
// The JSON text of history files: one value read from bytes (repeated members: the last wins)
// and the compact writer (members in byte order of their names). Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::history_windows {

// None when the bytes are not exactly one JSON value (whitespace around it allowed).
std::optional<nlohmann::json> parse_json_text(std::string_view bytes);
// None when a text in the value is not valid UTF-8.
std::optional<std::string> compact_json_text(const nlohmann::json& value);

}  // namespace zuvo::desktop::history_windows
