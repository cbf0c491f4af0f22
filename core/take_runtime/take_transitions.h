#pragma once
// The take's phases: the rules of every event but Begin, Restore and AccountEpochChanged, from
// capture through recognition, persistence and insertion to the settled end, with recovery on
// another route, local fallback, cancellation and foreground observation. Requires the common
// checks of `apply_take_event` to have passed (a take is running, identity and epoch match);
// a refused event leaves the runtime unchanged. Pure.

#include "core/take_runtime/take_records.h"

namespace zuvo::core::take_runtime {

TakeStepResult apply_take_transition(TakeRuntime& runtime, TakeEvent& event);

}  // namespace zuvo::core::take_runtime
