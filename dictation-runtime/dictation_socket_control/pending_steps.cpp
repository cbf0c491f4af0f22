// The steps of the socket control that are not built yet: each leaves the record as it is.
#include "dictation-runtime/dictation_socket_control/control_steps.h"

namespace zuvo::dictation_runtime::detail {

void handle_setup_result(ControlRecord&, const EffectDescriptor&, const std::optional<EffectResult>&,
                         const ControlNow&) {}
void run_send_attach(ControlRecord&, const ControlNow&) {}
void run_audio_pump(ControlRecord&, const ControlNow&) {}
void check_admission_recording(ControlRecord&, const ControlNow&) {}
void check_wait_deadlines(ControlRecord&, const ControlNow&) {}
void handle_other_event(ControlRecord&, ControlEvent&, const ControlNow&) {}

}  // namespace zuvo::dictation_runtime::detail
