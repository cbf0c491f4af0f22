#pragma once
// A router's fixed name table and the lookup the six routers share: the whole
// name is compared, byte for byte, with names kept in ascending byte order.

#include <cstdint>
#include <span>
#include <string_view>

#include "hub/shell/app.h"
#include "hub/shell/command.h"

namespace zuvo::hub {

// How a known command is answered.
enum class CommandWay : std::uint8_t {
  task,          // the whole call moves into a detached task
  argless_task,  // the arguments are dropped; only the responder moves on
  at_once,       // answered on the router's thread before the router returns
};

// Runs a command on the router's thread, or moves the call into the task that
// runs it; from then on the body owns the answer.
using CommandBody = void (*)(shell::App&, shell::CommandCall&);

struct CommandEntry {
  std::string_view name;
  CommandWay way = CommandWay::task;
  CommandBody body = nullptr;  // none while the command is not built
};

using CommandTable = std::span<const CommandEntry>;

// True when every name is greater than the one before (sorted, no duplicates).
constexpr bool names_strictly_ascending(CommandTable table) {
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (!(table[i - 1].name < table[i].name)) return false;
  }
  return true;
}

// True when every name begins with `prefix` and has an action after it.
constexpr bool names_start_with(CommandTable table, std::string_view prefix) {
  for (const CommandEntry& entry : table) {
    if (entry.name.size() <= prefix.size() || !entry.name.starts_with(prefix)) return false;
  }
  return true;
}

// The entry named exactly `name`, or null. Requires an ascending table.
const CommandEntry* find_command(CommandTable table, std::string_view name);

// Rejects the call with {"code": "unavailable", "message": ...} naming the command.
void answer_unavailable(shell::CommandCall& call);

// The fixed answer `true`, whatever the arguments.
void answer_true(shell::App& app, shell::CommandCall& call);

// The router contract over one table: an unknown name returns false and leaves
// the call unanswered; a known name is handed to its body (arguments dropped
// first for an argument-less task), or answered "unavailable" when it has none,
// and returns true.
bool route_by_table(CommandTable table, shell::App& app, shell::CommandCall& call);

}  // namespace zuvo::hub
