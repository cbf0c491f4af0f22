#pragma once
// The ways other parts of the hub reach the dictation controller: the pill's and the front end's
// command bodies, and the hook window's session, power and display notices. Each only posts a
// message; a missing controller drops it. Thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hub/dictation/take/controller/dictation_controller.h"
#include "os/desktop/session_notices.h"
#include "os/desktop/subscription.h"

namespace zuvo::hub::dictation::take {

// Through the process-wide shortcut state; false when it is not set up or the post failed.
bool post_pill_finish();
bool post_pill_cancel();
bool post_dictation_cancel();

// Posts a SessionEvent for every notice, with the gesture-clock time, the bindings `held`
// answers as still down (none when empty) and the reclaim flag, until the subscription ends.
os::Subscription watch_session_notices(os::SessionNotices& notices, std::shared_ptr<ShortcutState> state,
                                       const GestureClock& clock, bool reclaim,
                                       std::function<std::vector<std::uint32_t>()> held = {});

}  // namespace zuvo::hub::dictation::take
