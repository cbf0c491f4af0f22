#pragma once
// The payloads of the take steps that the step handling reads itself and that no other stage
// defines: the local cleanup's answer and the record of a take that waits for its local cleanup.
// The step kinds are those of the take thread (runtime/take_step.h); the paste job's results
// (InsertionResult, TargetCheckResult) are the paste stage's. Values; any thread.

#include <memory>
#include <string>
#include <variant>

#include "hub/dictation/take/runtime/take_step.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

// A take's start, key-up, seal or microphone note; passed to the controller unchanged.
using TakeLifecycleEvent = TakeSignal;

// The local cleanup's answer: the cleaned text, or why cleanup was not used.
struct CleanedText {
  std::string text;
};
struct CleanupNotUsed {
  std::string reason;
};
struct CleanupAnswer {
  std::variant<CleanedText, CleanupNotUsed> outcome;
};

// Where and how a take's text is delivered; owned by the controller.
struct TakeDeliveryContext;

// A take whose heard text is being cleaned on this PC.
struct LocalCleanupTake {
  std::string heard_text;
  os::SteadyTime cleanup_started{};
  std::shared_ptr<TakeDeliveryContext> context;
  bool flag = false;  // passed on to delivery unchanged
};

}  // namespace zuvo::hub::dictation::take
