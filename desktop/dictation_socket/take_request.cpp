#include "desktop/dictation_socket/take_request.h"

#include <nlohmann/json.hpp>

#include "base/digest.h"

namespace zuvo::desktop::dictation_socket {

TakeRequest take_request_new(CaptureAdmission admission, core::meetings::recording::BreakerReceipt record,
                             std::string start_message) {
  TakeRequest request;
  request.entry_id = admission.entry_id;
  request.admission = std::move(admission);
  request.start_digest = base::sha256_hex(start_message);
  request.start_message = std::move(start_message);
  request.admission_record = record;
  return request;
}

std::string realtime_capabilities(std::string_view take_id, std::uint32_t sample_rate) {
  nlohmann::json message = {
      {"type", "start"},
      {"protocol", "zuvo.realtime.v1"},
      {"audioFormat", "linear16"},
      {"sampleRate", sample_rate},
      {"takeId", std::string(take_id)},
      {"cleanupModel", "auto"},
      {"acceptsCleanupPending", true},
      {"acceptsModeAwareCleanupDeadlines", true},
      {"acceptsTakeLengthBudgets", true},
      {"acceptsCompletionReceipts", true},
      {"acceptsRecognitionAfterStop", true},
  };
  // The take id comes from the take store; a malformed one must not break the message.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zuvo::desktop::dictation_socket
