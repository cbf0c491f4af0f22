#include "hub/lib/routes/command_tables.h"
#include "hub/lib/routes/routers.h"

#include <array>

namespace zuvo::hub {
namespace {

using enum CommandWay;

// The phone remote's page: 5 tasks.
constexpr auto kRemoteCommands = std::to_array<CommandEntry>({
    {"remote_allow", task},
    {"remote_deny", task},
    {"remote_fix_firewall", task},
    {"remote_remove", task},
    {"remote_state", task},
});

static_assert(kRemoteCommands.size() == 5);
static_assert(names_strictly_ascending(kRemoteCommands));
static_assert(names_start_with(kRemoteCommands, "remote_"));

}  // namespace

CommandTable remote_command_table() { return kRemoteCommands; }

bool route_remote_command(shell::App& app, shell::CommandCall& call) {
  return route_by_table(kRemoteCommands, app, call);
}

}  // namespace zuvo::hub
