#include "dictation-runtime/dictation_socket_control/credential_upkeep.h"

namespace zuvo::dictation_runtime {

void upkeep_stop(CredentialUpkeep& upkeep, double now) {
  if (!upkeep.stopped_at) upkeep.stopped_at = now;
  upkeep.phase = UpkeepPhase::stopped;
  upkeep.pending_request.reset();
  upkeep.deadline.reset();
}

std::optional<double> upkeep_wake(const CredentialUpkeep& upkeep) {
  if (upkeep.phase == UpkeepPhase::stopped) return std::nullopt;
  return upkeep.deadline;
}

}  // namespace zuvo::dictation_runtime
