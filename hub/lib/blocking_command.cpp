#include "hub/lib/blocking_command.h"

#include <memory>
#include <mutex>

#include "hub/agent/thread_guard.h"
#include "hub/platform/command/command_runtime.h"

namespace zuvo::hub {
namespace {

// Holds `done` until an outcome arrives; a job dropped without one answers "panic".
class PendingDone {
 public:
  explicit PendingDone(BlockingDone done) : done_(std::move(done)) {}
  ~PendingDone() {
    if (done_) done_(std::unexpected(command_panic_error()));
  }
  PendingDone(const PendingDone&) = delete;
  PendingDone& operator=(const PendingDone&) = delete;

  void finish(CommandOutcome outcome) {
    auto done = std::exchange(done_, nullptr);
    if (done) done(std::move(outcome));
  }

 private:
  BlockingDone done_;
};

// Raises the worker's guard depth for the time of the body, on every way out.
struct GuardDepth {
  GuardDepth() { ++agent::thread_guard_depth(); }
  ~GuardDepth() {
    auto& depth = agent::thread_guard_depth();
    if (depth > 0) --depth;
  }
};

CommandOutcome run_caught(BlockingBody& body) {
  GuardDepth guard;
  try {
    return body();
  } catch (...) {
    return std::unexpected(command_panic_error());
  }
}

}  // namespace

void run_blocking_command(BlockingBody body, std::optional<std::string> /*activity_label*/, BlockingDone done) {
  auto pending = std::make_shared<PendingDone>(std::move(done));
  platform::post_blocking_job([body = std::move(body), pending]() mutable {
    auto outcome = std::make_shared<CommandOutcome>(run_caught(body));
    platform::spawn_command_task([pending, outcome]() mutable { pending->finish(std::move(*outcome)); });
  });
}

void run_blocking_command(BlockingBody body, shell::Responder responder) {
  run_blocking_command(std::move(body), std::nullopt,
                       [responder = std::move(responder)](CommandOutcome outcome) mutable {
                         answer_command(responder, std::move(outcome));
                       });
}

}  // namespace zuvo::hub
