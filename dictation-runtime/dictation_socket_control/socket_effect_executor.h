#pragma once
// Performs one effect batch of the socket control for a realtime session: the close requests
// first, then each effect in order, each answered at once by one result reported to the control
// (a parked standby claim answers later). Batches the control answers with are queued behind,
// never run here. Called on the session's thread only.

#include "dictation-runtime/dictation_socket_control/realtime_session.h"

namespace zuvo::dictation_runtime {

inline constexpr std::chrono::seconds kStandbyClaimWait{5};

void run_socket_effects(EffectBatch batch, RealtimeSession& session);

}  // namespace zuvo::dictation_runtime
