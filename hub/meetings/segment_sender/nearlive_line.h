#pragma once
// `NearliveLine`: one line of near-live text as the sender keeps it, and how it is shown. Pure.

#include <cstdint>
#include <string>

#include "hub/meetings/record_view/nearlive_state.h"

namespace zuvo::hub::meetings::segment_sender {

struct NearliveLine {
  std::string id;  // "{segment key}:{line number in the answer}"
  std::string track_id;
  std::string text;
  SpeakerLabel label;
  std::int64_t start_ms = 0;  // meeting timeline
  std::int64_t end_ms = 0;
  std::uint8_t track_kind = 0;
  bool final = false;  // the label is settled
};

// "m:ss" below one hour, "h:mm:ss" from one hour; a negative time shows as 0:00.
std::string line_stamp(std::int64_t start_ms);

NearLiveLine render_line(const NearliveLine& line);

}  // namespace zuvo::hub::meetings::segment_sender
