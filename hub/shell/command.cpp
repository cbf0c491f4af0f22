#include "hub/shell/command.h"

#include <atomic>
#include <utility>

#include <fmt/format.h>

#include "hub/shell/shell_log.h"

namespace zuvo::hub::shell {

struct Responder::State {
  std::string command;
  Sink sink;
  std::atomic<bool> answered{false};
};

nlohmann::json dropped_command_error() {
  return {{"code", "no_answer"}, {"message", "the command ended without an answer"}};
}

Responder::Responder(std::string command, Sink sink)
    : state_(std::make_shared<State>(std::move(command), std::move(sink))) {}

Responder::~Responder() {
  if (state_ && !state_->answered) answer({false, dropped_command_error()});
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (state_ && !state_->answered) answer({false, dropped_command_error()});
    state_ = std::move(other.state_);
  }
  return *this;
}

void Responder::resolve(nlohmann::json value) { answer({true, std::move(value)}); }

void Responder::reject(nlohmann::json error) { answer({false, std::move(error)}); }

bool Responder::answered() const { return state_ && state_->answered; }

void Responder::answer(CommandAnswer answer) {
  if (!state_) {
    log_shell_fault("answer through an empty responder");
    return;
  }
  if (state_->answered.exchange(true)) {
    log_shell_fault(fmt::format("command {} answered twice; the second answer is ignored", state_->command));
    return;
  }
  if (state_->sink) state_->sink(std::move(answer));
}

}  // namespace zuvo::hub::shell
