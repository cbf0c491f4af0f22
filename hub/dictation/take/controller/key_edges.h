#pragma once
// Shortcut key edges: handle_key_edge turns one press or release of a binding into gesture events,
// after settling how a press relates to takes already running (an Ask take a dictation press
// interrupts, an Ask press the Ask listener takes, a press while the last dictation finishes).
// end_live_take ends the live take with a reason. Controller thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "hub/dictation/take/controller/gesture_events.h"
#include "hub/dictation/take/controller/shortcut_state.h"

namespace zuvo::hub::dictation::take {

// A dictation press within this long of the last stop waits while takes are unfinished.
inline constexpr double kFinishingGuardMs = 120000;

// "dictate#{n}" below 16, else "ask-zuvo#{n − 16}".
std::string binding_label(std::uint32_t index);

// Only in the live phase: resets the machine, logs "take=g{id} ended by {reason}" and closes the
// take's microphone (ending the take at once when nothing was open).
void end_live_take(GestureMachine& machine, TakeOpener& opener, std::string_view reason, double now,
                   GestureContext& context);

// `state` may be null (no binding records: no dummy key).
void handle_key_edge(const ShortcutState* state, GestureMachine& machine, TakeOpener& opener, std::uint32_t index,
                     bool pressed, double now, GestureContext& context);

}  // namespace zuvo::hub::dictation::take
