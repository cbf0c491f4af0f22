#pragma once
// The credential upkeep of one realtime connection, as far as the connection's control drives it
// so far: it stops once (keeping the first stop time) and says when it next needs a wake. Lives
// inside the control's record; guarded by the control's lock.

#include <cstdint>
#include <optional>

namespace zuvo::dictation_runtime {

enum class UpkeepPhase : std::uint8_t { idle, requesting, refreshed, stopped };

struct CredentialUpkeep {
  UpkeepPhase phase = UpkeepPhase::idle;
  std::optional<std::uint64_t> pending_request;
  std::optional<double> deadline;    // monotonic seconds
  std::optional<double> stopped_at;  // monotonic seconds, the first stop
};

// Records the first stop time (a later call keeps it) and enters the stopped phase.
void upkeep_stop(CredentialUpkeep& upkeep, double now);
// The next time the upkeep must be looked at: its pending deadline, none once stopped.
std::optional<double> upkeep_wake(const CredentialUpkeep& upkeep);

}  // namespace zuvo::dictation_runtime
