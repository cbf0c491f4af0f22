#pragma once
// The recorder's state snapshot: what it is doing, for how long, each track's state, the hand-off
// and loopback counters, the microphone's health and the pill's texts. `build_record_state` makes
// it from facts gathered from a recording; `record_state_view` turns it into the front end's
// `MeetingRecordState`. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/meetings/recording/writer/track_status.h"
#include "hub/agent/build_channel_kind.h"
#include "hub/meetings/record_view/record_state.h"

namespace zuvo::hub::meetings::recorder {

using core::meetings::recording::writer::TrackSnapshot;

enum class RecorderPhase : std::uint8_t { idle, recording, stopping, stopped, cancelled };
std::string_view recorder_phase_text(RecorderPhase phase);

struct RecordSnapshot {
  std::optional<std::string> meeting_id;
  RecorderPhase phase = RecorderPhase::idle;
  bool room = false;
  std::optional<TrackSnapshot> microphone;
  std::optional<TrackSnapshot> system;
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
  std::optional<std::string> library_error;
  std::optional<TimeLeft> time_left;
  std::optional<std::string> stop_notice;
  std::optional<std::string> transcribed_up_to;
};

// What a recording shows at one moment.
struct RecordFacts {
  std::string meeting_id;
  double elapsed_seconds = 0;
  TrackSnapshot microphone;
  std::optional<TrackSnapshot> system;  // none: an in-room recording
  HandoffCounters microphone_handoff;
  HandoffCounters system_handoff;
  std::optional<LoopbackStatus> loopback;  // none: no loopback capture held
  std::optional<std::string> microphone_error;
  std::uint64_t microphone_reopens = 0;
  bool microphone_down = false;
  std::uint64_t microphone_gaps = 0;
  bool silent = false;  // the sound check's verdict
  agent::BuildChannelKind build_channel = agent::BuildChannelKind::release;
  std::optional<std::string> transcribed_up_to;  // already matched to this meeting
};

RecordSnapshot build_record_state(const RecordFacts& facts, RecorderPhase phase);
RecordSnapshot idle_record_state(std::optional<std::string> stop_notice);
RecordSnapshot saving_record_state(std::string meeting_id);

// The front end's record. Its phase has no "stopped" or "cancelled": a stop's snapshot is shown
// as "stopping" (its word is "Saving…" either way); a missing track shows zero counters.
MeetingRecordState record_state_view(const RecordSnapshot& snapshot);

}  // namespace zuvo::hub::meetings::recorder
