#include "hub/lib/command_answer.h"

namespace zuvo::hub {

void answer_command(shell::Responder& responder, CommandOutcome outcome) {
  if (outcome) {
    responder.resolve(std::move(*outcome));
  } else {
    responder.reject(outcome.error().to_json());
  }
}

CommandError command_panic_error() { return {"panic", "the command stopped on an internal error"}; }

std::string answer_record_text(const AgentConnectionStatus& status) {
  nlohmann::ordered_json out;
  out["title"] = status.title;
  out["detail"] = status.detail ? nlohmann::ordered_json(*status.detail) : nlohmann::ordered_json(nullptr);
  out["tone"] = status.tone;
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string answer_record_text(const ShareButtonState& state) {
  nlohmann::ordered_json out;
  out["label"] = state.label;
  out["help"] = state.help;
  out["shared"] = state.shared;
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace zuvo::hub
