#pragma once
// What takes remember across each other: the boost gain reached per microphone (at most 16
// labels, oldest pushed out first), which the next take on that microphone starts from, and the
// last take found too quiet and the last found silent, which the controller reads to choose its
// microphone warnings. Process-wide, each behind its lock; thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::size_t kBoostMemoryEntries = 16;

// Replaces the label's entry (byte-equal labels) by a newest one with `gain_db`.
void remember_boost(std::string_view label, float gain_db);
// The remembered gain of the label, if any.
std::optional<float> remembered_boost(std::string_view label);
// Forgets every remembered gain (tests).
void forget_boosts();

// The marks; 0 when no take was marked.
TakeId last_quiet_take();
TakeId last_silent_take();
void mark_quiet_take(TakeId take);
void mark_silent_take(TakeId take);

}  // namespace zuvo::hub::dictation::take
