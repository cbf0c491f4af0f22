#pragma once
// Inside the socket control: the steps the effect results and events hand over to, each kept in
// a file of its own. Not for other users; called under the control's lock.

#include <cstdint>

#include "dictation-runtime/dictation_socket_control/socket_control.h"

namespace zuvo::dictation_runtime::detail {

// Keeps the first failure of the connection worth keeping.
void record_transport_failure(ControlRecord& record, const TransportFailureReport& report);

// Not yet built: the steps below leave the record as it is.
// Session answers, credentials and credential sends.
void handle_setup_result(ControlRecord& record, const EffectDescriptor& descriptor,
                         const std::optional<EffectResult>& result, const ControlNow& now);
// The take's send attach once its attach is confirmed.
void run_send_attach(ControlRecord& record, const ControlNow& now);
// Moves spooled audio towards the send owner.
void run_audio_pump(ControlRecord& record, const ControlNow& now);
// Records the admission ticket and receipt when due.
void check_admission_recording(ControlRecord& record, const ControlNow& now);
// The stop ceiling and the receipt wait.
void check_wait_deadlines(ControlRecord& record, const ControlNow& now);
// The take's events, service messages, queries, session changes and the tick.
void handle_other_event(ControlRecord& record, ControlEvent& event, const ControlNow& now);

}  // namespace zuvo::dictation_runtime::detail
