#include "hub/meetings/recorder/record_snapshot.h"

#include <cmath>
#include <limits>

#include "hub/meetings/recorder/record_texts.h"

namespace zuvo::hub::meetings::recorder {
namespace {

constexpr std::string_view kTakingNotes = "Taking notes";
constexpr std::string_view kSaving = "Saving\u2026";

std::uint64_t elapsed_ms(double seconds) {
  if (!(seconds > 0)) return 0;
  const double ms = seconds * 1000.0;
  if (ms >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

TrackStatus track_status(const std::optional<TrackSnapshot>& snapshot) {
  TrackStatus status;
  if (!snapshot) return status;
  status.total_frames = static_cast<std::int64_t>(snapshot->frames_appended);
  status.committed_frames = static_cast<std::int64_t>(snapshot->committed_frames);
  status.timeline_end_ms = snapshot->committed_end_ms;
  status.parts = snapshot->part_count;
  status.sealed = snapshot->sealed;
  status.dropped_frames = static_cast<std::int64_t>(snapshot->dropped_samples);
  status.dropped_chunks = static_cast<std::int64_t>(snapshot->dropped_chunks);
  if (snapshot->error) {
    status.failure = snapshot->error->code;
    status.os_error = snapshot->error->os_error;
  }
  return status;
}

}  // namespace

std::string_view recorder_phase_text(RecorderPhase phase) {
  switch (phase) {
    case RecorderPhase::idle: return "idle";
    case RecorderPhase::recording: return "recording";
    case RecorderPhase::stopping: return "stopping";
    case RecorderPhase::stopped: return "stopped";
    case RecorderPhase::cancelled: return "cancelled";
  }
  return "idle";
}

RecordSnapshot build_record_state(const RecordFacts& facts, RecorderPhase phase) {
  RecordSnapshot s;
  s.phase = phase;
  s.word = phase == RecorderPhase::recording ? kTakingNotes : kSaving;
  s.elapsed = elapsed_text(facts.elapsed_seconds);
  if (auto left = record_time_left_seconds(elapsed_ms(facts.elapsed_seconds))) s.time_left = time_left_notice(*left);
  s.transcribed_up_to = facts.transcribed_up_to;
  s.meeting_id = facts.meeting_id;
  s.microphone = facts.microphone;
  s.system = facts.system;
  s.microphone_handoff = facts.microphone_handoff;
  if (facts.system) s.system_handoff = facts.system_handoff;
  s.room = !facts.system.has_value();
  if (facts.loopback) s.loopback = *facts.loopback;
  s.microphone_error = facts.microphone_error;
  s.microphone_reopens = facts.microphone_reopens;
  s.microphone_down = facts.microphone_down;
  s.microphone_gaps = facts.microphone_gaps;
  if (phase == RecorderPhase::recording && facts.silent && !facts.microphone_down && !facts.microphone.error &&
      facts.build_channel != agent::BuildChannelKind::release) {
    s.microphone_warning = std::string(kNoMicrophoneSound);
  }
  return s;
}

RecordSnapshot idle_record_state(std::optional<std::string> stop_notice) {
  RecordSnapshot s;
  s.stop_notice = std::move(stop_notice);
  return s;
}

RecordSnapshot saving_record_state(std::string meeting_id) {
  RecordSnapshot s;
  s.phase = RecorderPhase::stopping;
  s.meeting_id = std::move(meeting_id);
  s.word = kSaving;
  return s;
}

MeetingRecordState record_state_view(const RecordSnapshot& s) {
  MeetingRecordState v;
  v.meeting_id = s.meeting_id;
  switch (s.phase) {
    case RecorderPhase::idle: v.phase = RecordPhase::idle; break;
    case RecorderPhase::recording: v.phase = RecordPhase::recording; break;
    case RecorderPhase::stopping:
    case RecorderPhase::stopped:
    case RecorderPhase::cancelled: v.phase = RecordPhase::stopping; break;
  }
  v.room = s.room;
  v.microphone = track_status(s.microphone);
  v.system = track_status(s.system);
  v.microphone_handoff = s.microphone_handoff;
  v.system_handoff = s.system_handoff;
  v.loopback = s.loopback;
  v.microphone_error = s.microphone_error;
  v.microphone_reopens = s.microphone_reopens;
  v.microphone_down = s.microphone_down;
  v.microphone_gaps = s.microphone_gaps;
  v.microphone_warning = s.microphone_warning;
  v.word = s.word;
  v.elapsed = s.elapsed;
  v.library_error = s.library_error;
  v.time_left = s.time_left;
  v.stop_notice = s.stop_notice;
  v.transcribed_up_to = s.transcribed_up_to;
  return v;
}

}  // namespace zuvo::hub::meetings::recorder
