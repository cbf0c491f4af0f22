#include "dictation-runtime/dictation_socket_control/transport_failure.h"

#include "desktop/dictation_socket/wire_format.h"

namespace zuvo::dictation_runtime {
namespace {

bool valid_status(std::uint16_t status) { return status >= 100 && status <= 599; }

}  // namespace

TransportFailureClass classify_transport_failure(const std::optional<TransportFailureReport>& report) {
  if (!report) return {};
  if (report->kind == kIoFailureKind) {
    switch (report->io_class) {
      case 0: return {"transport", false};
      case 1: return {"dns", false};
      case 2: return {"tls", false};
      default: return report->cancelled ? TransportFailureClass{"cancelled", true} : TransportFailureClass{"unknown", false};
    }
  }
  // A refused upgrade reads the same as the socket's own label for it; 0 stands for no status.
  const int status = report->status_present ? report->status : 0;
  return {desktop::dictation_socket::upgrade_failure_label(status, report->cancelled), report->cancelled};
}

bool is_recordable_transport_failure(const TransportFailureReport& report) {
  const bool io = report.kind == kIoFailureKind;
  if (io && report.io_class == 3 && report.first != 0) return false;
  if (report.close_code_present) {
    if (report.close_code < 1000 || report.close_code >= 5000) return false;
    if (!io && report.status_present && !valid_status(report.status)) return false;
    return true;
  }
  if (!io && report.status_present && !valid_status(report.status)) return false;
  return true;
}

}  // namespace zuvo::dictation_runtime
