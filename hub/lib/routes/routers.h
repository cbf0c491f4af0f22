#pragma once
// The six area routers. Each compares the whole name (exact, case-sensitive)
// with its table; a name it does not know is left unanswered (false).

#include "hub/shell/app.h"
#include "hub/shell/command.h"

namespace zuvo::hub {

bool route_shell_command(shell::App& app, shell::CommandCall& call);
bool route_platform_command(shell::App& app, shell::CommandCall& call);
bool route_dictation_command(shell::App& app, shell::CommandCall& call);
bool route_meetings_command(shell::App& app, shell::CommandCall& call);
bool route_agent_command(shell::App& app, shell::CommandCall& call);
bool route_remote_command(shell::App& app, shell::CommandCall& call);

}  // namespace zuvo::hub
