#pragma once
// `SegmentHost`: how the segment sender reaches the rest of the hub (the near-live owner
// implements it). Called from the driver thread and from request threads at once, sometimes
// under the sender's state lock: an implementation is thread-safe and never calls back into the
// sender.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/meetings/cloud/segment_wire.h"

namespace zuvo::hub::meetings::segment_sender {

using core::meetings::cloud::MeetingAnswer;
using core::meetings::cloud::MeetingRequest;

// One active-speaker record of the call.
struct CallSpeakerRecord {
  std::vector<std::string> names;
  std::optional<std::string> local_name;  // the local participant's own name
  bool active = false;
  std::int64_t time_ms = 0;  // recording milliseconds
};

class SegmentHost {
 public:
  virtual ~SegmentHost() = default;

  // Seconds on a monotonic clock that starts with the host.
  virtual double elapsed_seconds() = 0;
  // Milliseconds since this meeting's recording started; none when it is not the one recording.
  virtual std::optional<std::int64_t> recording_position_ms() = 0;
  // A signed-in session and the meeting's cloud policy allow cloud text now.
  virtual bool cloud_text_allowed() = 0;
  // The latest online state of the network.
  virtual bool take_online() = 0;
  // An answer that replaces sending, or none.
  virtual std::optional<MeetingAnswer> preset_answer() = 0;
  // Performs one meeting-service request (blocking) and returns its answer.
  virtual MeetingAnswer perform(const MeetingRequest& request) = 0;
  // Stores the segment records written at Stop: (key, text) pairs.
  virtual void save_records(std::vector<std::pair<std::string, std::string>> records) = 0;
  virtual std::optional<std::string> load_record(const std::string& key) = 0;
  // The call's active-speaker records, oldest first.
  virtual std::vector<CallSpeakerRecord> call_speakers() = 0;
  virtual std::vector<std::string> known_speaker_names() = 0;
  virtual std::vector<std::string> vocabulary() = 0;
  // The service said near-live text is off.
  virtual void pause_live_text() = 0;
  // One stage-log line under "meeting segments".
  virtual void log(std::string_view line) = 0;
};

}  // namespace zuvo::hub::meetings::segment_sender
