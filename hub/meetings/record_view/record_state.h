#pragma once
// `MeetingRecordState`: the recorder snapshot that the meetings page and the meeting pill draw
// while a meeting records or saves; the answer of `meetings_record_state` and the other recorder
// commands. Written as compact JSON, members in declared order, every member present (absent
// values as null). Pure values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"
#include "hub/meetings/record_parts/record_parts.h"
#include "hub/meetings/record_view/nearlive_state.h"

namespace zuvo::hub::meetings {

enum class RecordPhase : std::uint8_t { idle, recording, stopping };

struct MeetingRecordState {
  std::optional<std::string> meeting_id;  // null when idle
  RecordPhase phase = RecordPhase::idle;
  bool room = false;
  TrackStatus microphone;
  TrackStatus system;
  HandoffCounters microphone_handoff;
  HandoffCounters system_handoff;
  LoopbackStatus loopback;
  std::optional<std::string> microphone_error;
  std::uint64_t microphone_reopens = 0;
  bool microphone_down = false;
  std::uint64_t microphone_gaps = 0;
  std::optional<std::string> microphone_warning;
  std::string word;
  std::string elapsed;
  std::string record_label;
  std::optional<std::string> library_error;
  std::optional<TimeLeft> time_left;
  std::optional<std::string> stop_notice;
  std::optional<std::string> transcribed_up_to;
  std::optional<std::string> seen_in_call;
  std::vector<std::string> seen_in_call_names;
  bool live = false;
  std::optional<CallVideoState> call_video;

  static constexpr std::string_view record_name = "MeetingRecordState";
  static constexpr auto fields = std::tuple{
      base::codec::field<&MeetingRecordState::meeting_id>("meetingId", base::codec::nullable),
      base::codec::field<&MeetingRecordState::phase>("phase"),
      base::codec::field<&MeetingRecordState::room>("room"),
      base::codec::field<&MeetingRecordState::microphone>("microphone"),
      base::codec::field<&MeetingRecordState::system>("system"),
      base::codec::field<&MeetingRecordState::microphone_handoff>("microphoneHandoff"),
      base::codec::field<&MeetingRecordState::system_handoff>("systemHandoff"),
      base::codec::field<&MeetingRecordState::loopback>("loopback"),
      base::codec::field<&MeetingRecordState::microphone_error>("microphoneError", base::codec::nullable),
      base::codec::field<&MeetingRecordState::microphone_reopens>("microphoneReopens"),
      base::codec::field<&MeetingRecordState::microphone_down>("microphoneDown"),
      base::codec::field<&MeetingRecordState::microphone_gaps>("microphoneGaps"),
      base::codec::field<&MeetingRecordState::microphone_warning>("microphoneWarning", base::codec::nullable),
      base::codec::field<&MeetingRecordState::word>("word"),
      base::codec::field<&MeetingRecordState::elapsed>("elapsed"),
      base::codec::field<&MeetingRecordState::record_label>("recordLabel"),
      base::codec::field<&MeetingRecordState::library_error>("libraryError", base::codec::nullable),
      base::codec::field<&MeetingRecordState::time_left>("timeLeft", base::codec::nullable),
      base::codec::field<&MeetingRecordState::stop_notice>("stopNotice", base::codec::nullable),
      base::codec::field<&MeetingRecordState::transcribed_up_to>("transcribedUpTo", base::codec::nullable),
      base::codec::field<&MeetingRecordState::seen_in_call>("seenInCall", base::codec::nullable),
      base::codec::field<&MeetingRecordState::seen_in_call_names>("seenInCallNames"),
      base::codec::field<&MeetingRecordState::live>("live"),
      base::codec::field<&MeetingRecordState::call_video>("callVideo", base::codec::nullable)};
};

inline constexpr std::string_view kNoMicrophoneSound =
    "No sound from the microphone. If you're talking, check it isn't muted. A Bluetooth headset can go silent "
    "while another app plays to it.";

// Seconds left before the 3-hour limit, counted from whole elapsed seconds: none below 10,500
// seconds (so `timeLeft` stays null), 0 from 10,800 seconds on.
std::optional<std::uint64_t> record_time_left_seconds(std::uint64_t elapsed_ms);

// The status word of a phase: "Taking notes", "Saving…", or empty when idle.
std::string_view record_word(RecordPhase phase);

// The compact JSON text of the snapshot, the recorder commands' answer.
std::string record_state_json(const MeetingRecordState& state);

}  // namespace zuvo::hub::meetings

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::meetings::RecordPhase> {
  static constexpr std::array<std::string_view, 3> spellings = {"idle", "recording", "stopping"};
};

}  // namespace zuvo::base::codec
