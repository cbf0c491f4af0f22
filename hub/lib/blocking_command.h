#pragma once
// run_blocking_command: moves a command body that waits off the runtime's task
// threads onto its blocking pool. A body that ends by a fault (an exception),
// or a job the runtime drops, gives the "panic" CommandError; the hub goes on.

#include <functional>
#include <optional>
#include <string>

#include "hub/lib/command_answer.h"

namespace zuvo::hub {

using BlockingBody = std::move_only_function<CommandOutcome()>;
using BlockingDone = std::move_only_function<void(CommandOutcome)>;

// Runs `body` on the blocking pool (the worker's guard depth raised for the
// time of the body), then `done` with its outcome as a task on the runtime.
// `done` runs exactly once. `activity_label`: 1 to 128 bytes, or none.
void run_blocking_command(BlockingBody body, std::optional<std::string> activity_label, BlockingDone done);

// The usual shape: the outcome answers the call's responder.
void run_blocking_command(BlockingBody body, shell::Responder responder);

}  // namespace zuvo::hub
