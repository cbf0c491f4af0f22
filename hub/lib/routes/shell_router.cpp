#include "hub/lib/routes/command_tables.h"
#include "hub/lib/routes/routers.h"

#include <array>

namespace zuvo::hub {
namespace {

using enum CommandWay;

// The windows themselves: `shell_window_look` answered at once, 7 tasks.
constexpr auto kShellCommands = std::to_array<CommandEntry>({
    {"shell_debug_stall_exit", task},
    {"shell_get_autostart", task},
    {"shell_lane_window_drawn", task},
    {"shell_page_error", task},
    {"shell_quit_answer", task},
    {"shell_quit_state", task},
    {"shell_set_autostart", task},
    {"shell_window_look", at_once},
});

static_assert(kShellCommands.size() == 8);
static_assert(names_strictly_ascending(kShellCommands));
static_assert(names_start_with(kShellCommands, "shell_"));

}  // namespace

CommandTable shell_command_table() { return kShellCommands; }

bool route_shell_command(shell::App& app, shell::CommandCall& call) {
  return route_by_table(kShellCommands, app, call);
}

}  // namespace zuvo::hub
