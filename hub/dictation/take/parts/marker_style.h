#pragma once
// The list marker style of the application a take goes to. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::hub::dictation::take {

// resolve_marker_style: "markdown" for the code and note editors known to want Markdown lists
// (by the path's file name, trimmed and lowercased), else when the `markerStyle` setting is
// exactly "markdown"; otherwise "bullet".
std::string resolve_marker_style(std::optional<std::string_view> app_path, std::optional<std::string_view> setting);

// "- " for "markdown", else "• ".
std::string list_marker_for(std::string_view marker_style);

}  // namespace zuvo::hub::dictation::take
