#pragma once
// The name tables of the six routers, each in ascending byte order. Fixed at
// build time; the routers match on them and checks read them.

#include <string_view>

#include "hub/lib/routes/command_table.h"

namespace zuvo::hub {

CommandTable shell_command_table();
CommandTable platform_command_table();
CommandTable dictation_command_table();
CommandTable meetings_command_table();
CommandTable agent_command_table();
CommandTable remote_command_table();

// Where "platform_install_beta" sends the browser: the beta-channel installer.
inline constexpr std::string_view kBetaInstallerAddress = "https://downloads.kemulan.com/windows/beta/RoduRoz-Setup.exe";

}  // namespace zuvo::hub
