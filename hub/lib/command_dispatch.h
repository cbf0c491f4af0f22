#pragma once
// The hub's command handler: the developer access gate, then the router of
// the first prefix that starts the command name.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "hub/lib/command_routing.h"

namespace zuvo::hub {

// The names that pass while developer access is missing.
inline constexpr std::array<std::string_view, 11> kDeveloperAccessAllowList = {
    "shell_page_error",          "shell_window_look",         "platform_sign_in_state",
    "platform_sign_in_start",    "platform_sign_in_cancel",   "platform_sign_out",
    "platform_developer_gate",   "platform_developer_check",  "platform_developer_retry",
    "platform_developer_switch_account", "platform_install_beta",
};

bool developer_access_allows(std::string_view name);

// The six prefixes in order, "shell_" to "remote_", each with its area's router.
std::vector<CommandPrefixRoute> build_command_prefix_table();

// Asks `access_blocked` once; while blocked, a name off the allow-list is
// rejected {"code":"developer_access_required",...} and counts as handled.
// Otherwise the first route whose prefix starts the name decides (its answer
// returned unchanged); no match: false, the call unanswered.
bool dispatch_command_by_prefix(shell::App& app, const std::vector<CommandPrefixRoute>& routes,
                                shell::CommandCall& call, const std::function<bool()>& access_blocked);
// The same with the hub's own gate (`developer_access_blocked`).
bool dispatch_command_by_prefix(shell::App& app, const std::vector<CommandPrefixRoute>& routes,
                                shell::CommandCall& call);

}  // namespace zuvo::hub
