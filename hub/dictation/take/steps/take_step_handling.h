#pragma once
// Take step handling: every event of a running take, handed over by the take step driver one at a
// time on its thread. The handling finds the take the step names, does the small work of the
// kind itself (log lines, live words, what to deliver, the delivery outcome) and passes the rest
// to the controller's step operations. Log lines go to the stage "online take".

#include <functional>
#include <string>

#include "base/error.h"
#include "hub/dictation/take/links/live_takes.h"
#include "hub/dictation/take/links/pill_links.h"
#include "hub/dictation/take/runtime/take_step.h"
#include "hub/dictation/take/steps/current_live_words.h"
#include "hub/dictation/take/steps/take_controller.h"

namespace zuvo::hub::dictation::take {

// The process-wide records that other threads share with the step handling; tests pass their own.
struct StepLinks {
  LiveTakeRegistry& live_takes = live_take_registry();
  CurrentLiveWords& live_words = current_live_words();
  std::function<void(TakeId, std::string)> post_pill_live_words = take::post_pill_live_words;
};

// Handles one step; every payload is consumed, also when its take is not found (the step is then
// dropped quietly). Fails only with a broken invariant of a called step; the driver then drops
// the takes.
base::Status handle_take_step(TakeStep step, TakeController& controller, const StepLinks& links = {});

}  // namespace zuvo::hub::dictation::take
