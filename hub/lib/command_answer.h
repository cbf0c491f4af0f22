#pragma once
// What a command body ends with, and sending it to the page.

#include <expected>
#include <optional>
#include <string>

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

// Answer records written compactly with their members in declared order
// (the JSON value type would sort them). Send with answer_record_text().

// `agent_connection_status`: {"title","detail","tone"}; detail null when none.
struct AgentConnectionStatus {
  std::string title;
  std::optional<std::string> detail;
  std::string tone;
};
std::string answer_record_text(const AgentConnectionStatus& status);

// `meetings_share_button`: {"label","help","shared"}.
struct ShareButtonState {
  std::string label;
  std::string help;
  bool shared = false;
};
std::string answer_record_text(const ShareButtonState& state);

}  // namespace zuvo::hub
