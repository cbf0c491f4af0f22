#pragma once
// What a take sends first on its realtime line: the capability message of the realtime
// protocol and the take request built around the take's start message. Pure.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/meetings/recording/online_admission/breaker_rule.h"

namespace zuvo::desktop::dictation_socket {

// The take store's answer for a take that may record: its entry id (the history key and the
// start message's `takeId`), a second identity string and a 16-byte capture stamp.
struct CaptureAdmission {
  std::string entry_id;
  std::string second_id;
  std::array<std::uint8_t, 16> capture_stamp{};
};

struct TakeRequest {
  CaptureAdmission admission;
  std::string entry_id;
  std::string start_digest;  // lowercase hexadecimal SHA-256 of start_message
  std::string start_message;
  core::meetings::recording::BreakerReceipt admission_record;
};

TakeRequest take_request_new(CaptureAdmission admission, core::meetings::recording::BreakerReceipt record,
                             std::string start_message);

// The JSON text of the protocol's "start" capability message for a take.
std::string realtime_capabilities(std::string_view take_id, std::uint32_t sample_rate);

}  // namespace zuvo::desktop::dictation_socket
