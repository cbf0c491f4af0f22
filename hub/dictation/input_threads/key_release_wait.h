#pragma once
// wait_for_key_release: before the paste engine sends keys, waits until the
// user's held keys no longer disturb the chord, pumping the calling thread's
// messages meanwhile. Paste thread only.

#include <chrono>
#include <cstdint>

#include "hub/dictation/input_threads/thread_mailbox.h"
#include "hub/dictation/insertion/paste_apps.h"
#include "hub/dictation/insertion/synthetic_keys.h"
#include "os/clock/clock.h"
#include "os/desktop/keyboard.h"

namespace zuvo::hub::dictation::input_threads {

// Reads the keys (the eight side modifiers and any other key counted as
// typing), filters the modifiers by `policy` (0 Control may stay held, 1
// Control and Shift, 2 Shift, other none; Alt and Windows always block) and,
// while something blocks, pumps and reads again every 10 ms, for at most
// min(maximum, 1,500 ms) from `since`. Answers the last reading: whether a
// blocking non-modifier key is down and the mask of blocking modifiers.
// `last_keys`, when given, receives that reading before the filter (for a
// caller that judges it against another chord).
insertion::DisturbingKeys wait_for_key_release(os::Keyboard& keyboard, os::Clock& clock, ThreadMailbox& mailbox,
                                               std::uint8_t policy, std::chrono::milliseconds maximum,
                                               os::SteadyTime since,
                                               insertion::KeyboardSnapshot* last_keys = nullptr);

}  // namespace zuvo::hub::dictation::input_threads
