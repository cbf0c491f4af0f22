#include "dictation-runtime/dictation_socket_control/control_steps.h"

namespace zuvo::dictation_runtime::detail {

void record_transport_failure(ControlRecord& record, const TransportFailureReport& report) {
  if (record.transport_failure || !is_recordable_transport_failure(report)) return;
  record.transport_failure = report;
}

}  // namespace zuvo::dictation_runtime::detail
