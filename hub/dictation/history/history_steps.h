#pragma once
// The History thread's work: the launch pass (takes cut off by the last run, spool leftovers,
// local retention, the row cap, the library step), the step loop (one request at a time, the
// undo and event deadlines, the library step every 120 s) and the request handler. All run on
// the History thread with the owner to themselves.

#include <chrono>

#include "hub/dictation/history/history_owner.h"
#include "hub/dictation/history/history_request.h"

namespace zuvo::hub::dictation::history {

inline constexpr std::chrono::seconds kWaitCap{120};
inline constexpr std::chrono::seconds kLibraryStepEvery{120};

void run_launch_pass(HistoryOwner& owner);
// Returns when every sender of the channel is gone.
void run_history_steps(HistoryOwner& owner, HistoryReceiver& receiver);
void apply_local_retention(HistoryOwner& owner);
// Applies one request; an answered kind gets exactly one answer.
void apply_history_request(HistoryOwner& owner, HistoryRequest request);

// `retentionDays` (a whole number ≥ 0, capped at 2^32 − 1; anything else 0) under the data
// policy's maximum c: a value in 1..c stays, anything else becomes c.
std::uint32_t effective_retention_days(const std::optional<nlohmann::json>& retention_days,
                                       std::optional<std::uint32_t> policy_maximum);
std::uint32_t effective_retention_days(const HistoryContext& context);

}  // namespace zuvo::hub::dictation::history
