#pragma once
// The catalogue of the shell's built-in command families and the grants of
// the hub's windows, as fixed data.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hub/context/permissions.h"

namespace zuvo::hub::context {

// The app family's command that reports the shell's version.
inline constexpr std::string_view kShellVersionCommand = "shell_version";

// The window-label patterns of the hub's windows.
inline constexpr std::string_view kMainWindowPattern = "main";
inline constexpr std::string_view kLaneWindowPattern = "lane-*";
inline constexpr std::string_view kReportProblemPattern = "report-problem";

// The eleven families, each with its default set and an allow and a deny
// permission per command.
Catalogue build_catalogue();

// "plugin:window|close" for family "core:window" and command "close";
// "plugin:log|log" for "log".
std::string command_name(std::string_view family, std::string_view command);

// The command names a permission or set stands for, given in full form
// ("core:window:allow-close", "core:window:default", "core:default"), in
// expansion order; an unknown identifier stands for nothing.
std::vector<std::string> commands_of(const Catalogue& catalogue, std::string_view permission);

// The grant table: each window pattern's permissions, expanded through the
// catalogue, one local entry per pattern and command, patterns in the order
// main, lane-*, report-problem. Fails "invalid_pattern" for a bad pattern text.
base::Result<GrantTable> build_grant_table(const Catalogue& catalogue);

}  // namespace zuvo::hub::context
