#pragma once
// The pill thread "zuvo-dictation-pill" and its channel. The thread draws each state it receives
// and sends it to the pill window in the event "dictation://pill". States reach the channel from
// many threads after their take check, so the thread itself drops a state of a take older than
// the last one it drew. Until the thread starts (and after it stops) there is no channel and
// sends fail. Thread-safe.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "hub/dictation/pill/pill_state.h"
#include "hub/shell/app.h"

namespace zuvo::hub::dictation {

inline constexpr std::string_view kPillWindowLabel = "lane-dictation-pill";
inline constexpr std::string_view kPillEvent = "dictation://pill";

// Starts the thread with a new channel; "pill_thread_running" when it already runs.
base::Status start_pill_threads(shell::App app);
// Closes the channel and waits for the thread to draw what was queued and end. Nothing when it
// does not run.
void stop_pill_threads();

// Queues `state` for the pill; `take` none marks a state that belongs to no take. False (state
// dropped) when there is no channel.
bool pill_send(std::optional<std::uint64_t> take, PillState state);

}  // namespace zuvo::hub::dictation
