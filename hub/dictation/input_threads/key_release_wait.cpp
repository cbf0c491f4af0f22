#include "hub/dictation/input_threads/key_release_wait.h"

#include <algorithm>

namespace zuvo::hub::dictation::input_threads {

insertion::DisturbingKeys wait_for_key_release(os::Keyboard& keyboard, os::Clock& clock, ThreadMailbox& mailbox,
                                               std::uint8_t policy, std::chrono::milliseconds maximum,
                                               os::SteadyTime since, insertion::KeyboardSnapshot* last_keys) {
  const os::SteadyTime limit = since + std::min(maximum, std::chrono::milliseconds(1500));
  auto read = [&] {
    const insertion::KeyboardSnapshot keys = insertion::keyboard_snapshot(keyboard);
    if (last_keys) *last_keys = keys;
    return insertion::mask_allowed_flags(keys.other_key, keys.held_modifiers, policy);
  };
  insertion::DisturbingKeys reading = read();
  while (reading.any() && clock.monotonic_now() < limit) {
    pump_messages_until(mailbox, clock, std::min(limit, clock.monotonic_now() + std::chrono::milliseconds(10)));
    reading = read();
  }
  return reading;
}

}  // namespace zuvo::hub::dictation::input_threads
