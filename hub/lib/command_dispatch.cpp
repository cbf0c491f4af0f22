#include "hub/lib/command_dispatch.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "hub/platform/sign_in/sign_in.h"

#include "hub/lib/routes/routers.h"

namespace zuvo::hub {

bool developer_access_allows(std::string_view name) {
  return std::ranges::find(kDeveloperAccessAllowList, name) != kDeveloperAccessAllowList.end();
}

std::vector<CommandPrefixRoute> build_command_prefix_table() {
  return {
      {"shell_", route_shell_command},         {"platform_", route_platform_command},
      {"dictation_", route_dictation_command}, {"meetings_", route_meetings_command},
      {"agent_", route_agent_command},         {"remote_", route_remote_command},
  };
}

bool dispatch_command_by_prefix(shell::App& app, const std::vector<CommandPrefixRoute>& routes,
                                shell::CommandCall& call, const std::function<bool()>& access_blocked) {
  if (access_blocked() && !developer_access_allows(call.name)) {
    call.responder.reject(
        CommandError{"developer_access_required", "sign in with a team account"}.to_json());
    return true;
  }
  for (const auto& route : routes) {
    if (call.name.starts_with(route.prefix)) return route.router(app, call);
  }
  return false;
}

bool dispatch_command_by_prefix(shell::App& app, const std::vector<CommandPrefixRoute>& routes,
                                shell::CommandCall& call) {
  return dispatch_command_by_prefix(app, routes, call, [] { return platform::developer_access_blocked(); });
}

}  // namespace zuvo::hub
