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

}  // namespace zuvo::hub
