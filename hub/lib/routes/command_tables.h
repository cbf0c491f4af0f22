#pragma once
// The name tables of the six routers, each in ascending byte order. Fixed at
// build time; the routers match on them and checks read them.

#include "hub/lib/routes/command_table.h"

namespace zuvo::hub {

CommandTable shell_command_table();
CommandTable platform_command_table();
CommandTable dictation_command_table();
CommandTable meetings_command_table();
CommandTable agent_command_table();
CommandTable remote_command_table();

}  // namespace zuvo::hub
