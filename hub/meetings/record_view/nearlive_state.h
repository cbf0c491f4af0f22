#pragma once
// The near-live transcript view (`NearLiveState`, the payload of `meetings://nearlive` and the
// answer of `meetings_nearlive_screen`) and the capture-pipeline counters of the recorder state
// view (`HandoffCounters`, `LoopbackStatus`). Written as compact JSON, members in declared
// order, every member present; never read. Pure values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"
#include "hub/meetings/record_view/speaker_label.h"

namespace zuvo::hub::meetings {

struct NearLiveLine {
  std::string id;  // unique within the meeting; the page's key for the line
  std::string track_id;
  std::string text;
  SpeakerLabel label;
  std::string stamp;  // the line's time within the meeting as shown

  static constexpr std::string_view record_name = "NearLiveLine";
  static constexpr auto fields =
      std::tuple{base::codec::field<&NearLiveLine::id>("id"), base::codec::field<&NearLiveLine::track_id>("trackId"),
                 base::codec::field<&NearLiveLine::text>("text"), base::codec::field<&NearLiveLine::label>("label"),
                 base::codec::field<&NearLiveLine::stamp>("stamp")};
};

struct NearLiveState {
  std::string meeting_id;
  bool active = false;
  std::optional<std::string> note;
  std::vector<NearLiveLine> lines;     // oldest first
  std::vector<SpeakerLabel> speaking;  // heard at this moment

  static constexpr std::string_view record_name = "NearLiveState";
  static constexpr auto fields = std::tuple{
      base::codec::field<&NearLiveState::meeting_id>("meetingId"), base::codec::field<&NearLiveState::active>("active"),
      base::codec::field<&NearLiveState::note>("note", base::codec::nullable),
      base::codec::field<&NearLiveState::lines>("lines"), base::codec::field<&NearLiveState::speaking>("speaking")};
};

// Frames lost handing one capture source over to the capture writer.
struct HandoffCounters {
  std::uint64_t ring_dropped_frames = 0;
  std::uint64_t track_refused_frames = 0;
  std::uint64_t tap_dropped_frames = 0;

  static constexpr std::string_view record_name = "HandoffCounters";
  static constexpr auto fields =
      std::tuple{base::codec::field<&HandoffCounters::ring_dropped_frames>("ringDroppedFrames"),
                 base::codec::field<&HandoffCounters::track_refused_frames>("trackRefusedFrames"),
                 base::codec::field<&HandoffCounters::tap_dropped_frames>("tapDroppedFrames")};
};

// Health of the system-audio (loopback) capture.
struct LoopbackStatus {
  std::uint64_t opens = 0;
  std::uint64_t switches = 0;
  std::uint64_t silence_frames = 0;
  bool device_missing = false;

  static constexpr std::string_view record_name = "LoopbackStatus";
  static constexpr auto fields = std::tuple{base::codec::field<&LoopbackStatus::opens>("opens"),
                                            base::codec::field<&LoopbackStatus::switches>("switches"),
                                            base::codec::field<&LoopbackStatus::silence_frames>("silenceFrames"),
                                            base::codec::field<&LoopbackStatus::device_missing>("deviceMissing")};
};

// The compact JSON text of the view, as the command answers and the event sends it.
std::string nearlive_state_json(const NearLiveState& state);

}  // namespace zuvo::hub::meetings
