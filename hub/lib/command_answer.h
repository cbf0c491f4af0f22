#pragma once
// What a command body ends with, and sending it to the page.

#include <expected>

#include <nlohmann/json.hpp>

#include "hub/lib/command_routing.h"
#include "hub/shell/command.h"

namespace zuvo::hub {

// A value (null for a command with nothing to return) or a CommandError.
using CommandOutcome = std::expected<nlohmann::json, CommandError>;

// Resolves with the value, or rejects with the error's {"code","message"}.
void answer_command(shell::Responder& responder, CommandOutcome outcome);

// {"code":"panic","message":"the command stopped on an internal error"}.
CommandError command_panic_error();

}  // namespace zuvo::hub
