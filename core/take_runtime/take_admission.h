#pragma once
// The take runtime's single entry: one event in, the step result out. Before every event the
// effect id space and (for events on a running take) the take's identity and account epoch are
// checked; Begin admits a take, Restore rebuilds one from stored state, AccountEpochChanged
// drops the running take. A refused event changes nothing. Pure; the owner serialises calls on
// one runtime.

#include <string_view>

#include "core/take_runtime/take_records.h"

namespace zuvo::core::take_runtime {

TakeStepResult apply_take_event(TakeRuntime& runtime, TakeEvent event);

// The refusal result: not accepted, the code as error, no effects.
TakeStepResult take_guard_error(std::string_view code);

}  // namespace zuvo::core::take_runtime
