#pragma once
// Waiters for the outcome of a dictation take. A caller registers before the take ends and gets
// a future; the first pill state that finishes the take completes it exactly once and takes the
// waiter out of the table. Thread-safe: one process-wide table behind one lock.

#include <cstdint>
#include <future>
#include <optional>
#include <string_view>

#include "hub/dictation/pill/pill_state.h"

namespace zuvo::hub::dictation {

enum class TakeOutcome { posted, cancelled, nothing_heard, failed };

// "posted", "cancelled", "nothing_heard", "failed".
std::string_view take_outcome_name(TakeOutcome outcome);

// The outcome a state gives its take; none for the states that leave the take open (the
// in-progress kinds and "learnCard").
std::optional<TakeOutcome> take_outcome_for(const PillState& state);

// Registers a waiter for `take`. Several waiters of one take are all completed.
std::future<TakeOutcome> register_take_outcome_waiter(std::uint64_t take);
// True while a waiter for `take` is registered.
bool take_has_outcome_waiter(std::uint64_t take);
// Completes and removes the waiters of `take` when `state` finishes it; else nothing.
void record_take_outcome(std::uint64_t take, const PillState& state);

}  // namespace zuvo::hub::dictation
