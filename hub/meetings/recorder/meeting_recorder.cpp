#include "hub/meetings/recorder/meeting_recorder.h"

#include <atomic>
#include <chrono>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/track/track_writer.h"
#include "hub/meetings/handoff/writer_thread.h"
#include "hub/meetings/recorder/activity_marks.h"
#include "hub/meetings/recorder/record_texts.h"
#include "hub/meetings/recorder/sound_monitor.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::meetings::recorder {
namespace {

namespace rec = core::meetings::recording;
using handoff::WriterHandle;
using platform::stage_log_write;

constexpr auto kJoinTimeout = std::chrono::seconds(10);

std::atomic<bool> recording_active_flag{false};

// Holds the recording-active flag while it lives.
class ActiveFlag {
 public:
  ActiveFlag() { recording_active_flag.store(true); }
  ActiveFlag(ActiveFlag&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  ActiveFlag& operator=(ActiveFlag&&) = delete;
  ~ActiveFlag() {
    if (held_) recording_active_flag.store(false);
  }

 private:
  bool held_ = true;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uint64_t ms_since(Clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::string capture_error_text(const rec::journal::CaptureError& error) {
  return error.os_error ? fmt::format("{} (os error {})", error.code, *error.os_error) : error.code;
}

std::optional<std::int64_t> first_audio_offset(const std::optional<rec::journal::Manifest>& manifest) {
  if (!manifest || manifest->parts.empty()) return std::nullopt;
  return manifest->parts.front().meeting_offset_ms;
}

RecorderError error(std::string message, std::string code) { return RecorderError{std::move(message), std::move(code)}; }

struct OpenedTrack {
  std::shared_ptr<rec::track::TrackWriter> track;
  WriterHandle writer;
};

// Opens the track's journal in "{track}-capture" and starts its writer thread.
std::expected<OpenedTrack, RecorderError> open_track(const std::filesystem::path& folder, std::string_view name,
                                                     bool taps, std::vector<handoff::NamedLiveTap>& opened_taps) {
  auto track = rec::track::track_writer_open(folder / fmt::format("{}-capture", name), name);
  if (!track) {
    return std::unexpected(error(fmt::format("open {} track: {}", name, capture_error_text(track.error())), "meeting_storage"));
  }
  std::optional<handoff::LiveTapSender> sender;
  if (taps) {
    auto [tx, rx] = handoff::make_live_tap();
    sender.emplace(std::move(tx));
    opened_taps.push_back({std::string(name), std::move(rx)});
  }
  auto writer = handoff::start_track_writer(*track, name, std::move(sender));
  if (!writer) return std::unexpected(error(fmt::format("start writer: {}", writer.error().message), "meeting_thread"));
  return OpenedTrack{std::move(*track), std::move(*writer)};
}

}  // namespace

bool recording_active() { return recording_active_flag.load(); }

struct MeetingRecorder::Recording {
  ActiveFlag active;  // first member: cleared after everything else is gone
  ActivityMark busy_mark;
  std::string meeting_id;
  std::string meeting_id_copy;
  std::filesystem::path root;
  std::filesystem::path folder;
  Clock::time_point started_at;
  std::shared_ptr<RecorderShared> shared;
  std::shared_ptr<rec::track::TrackWriter> mic_track;
  std::shared_ptr<rec::track::TrackWriter> system_track;
  std::optional<WriterHandle> mic_writer;
  std::optional<WriterHandle> system_writer;
  std::unique_ptr<CaptureHandle> mic_capture;
  std::unique_ptr<LoopbackHandle> loopback;
  SoundMonitor sound_monitor;
  std::uint64_t last_reopen_count = 0;
  std::uint64_t last_loopback_count = 0;
  std::optional<std::uint64_t> system_heard_at_ms;

  Recording(ActiveFlag flag, ActivityMark mark) : active(std::move(flag)), busy_mark(std::move(mark)) {}
  // Captures first, then the writers (each drains its ring), then the tracks.
  ~Recording() {
    if (loopback) loopback->stop();
    loopback.reset();
    if (mic_capture) mic_capture->stop();
    mic_capture.reset();
    mic_writer.reset();
    system_writer.reset();
  }
};

MeetingRecorder::MeetingRecorder(RecorderServices services) : services_(std::move(services)) {}

MeetingRecorder::~MeetingRecorder() {
  std::unique_ptr<Recording> left;
  {
    std::lock_guard lock(mu_);
    if (auto* held = std::get_if<std::unique_ptr<Recording>>(&state_)) left = std::move(*held);
    state_ = std::monostate{};
  }
}

std::expected<RecordingStarted, RecorderError> MeetingRecorder::start_meeting_recording(
    const std::filesystem::path& root, bool room, bool taps, const nlohmann::json& entry, const PrepareStep& prepare) {
  std::lock_guard lock(mu_);
  if (std::holds_alternative<std::unique_ptr<Recording>>(state_)) {
    return std::unexpected(error("a meeting is already recording", "meeting_already_recording"));
  }
  if (std::holds_alternative<Saving>(state_)) {
    return std::unexpected(error("The last meeting is still saving. Try again in a moment.", "meeting_saving"));
  }
  ActivityMark mark(kMeetingRecordingActivity);
  const std::string meeting_id = new_meeting_id();
  if (prepare) {
    if (auto prepared = prepare(meeting_id); !prepared) return std::unexpected(prepared.error());
  }
  const std::filesystem::path folder = meeting_dir(root, meeting_id);
  if (auto added = services_.index->add(root, meeting_id, entry); !added) {
    stage_log_write("meeting record failed", fmt::format("{} index {}", meeting_id, store_failure_text(added.error())));
    return std::unexpected(error("Couldn't start recording.", "meeting_index_not_saved"));
  }
  auto finish_empty = [&](RecorderError failure) {
    (void)services_.index->finish(root, meeting_id, IndexFinishInfo{});
    return std::unexpected(std::move(failure));
  };

  std::vector<handoff::NamedLiveTap> opened_taps;
  auto mic = open_track(folder, "mic", taps, opened_taps);
  if (!mic) return finish_empty(mic.error());
  std::optional<OpenedTrack> system;
  if (!room) {
    auto opened = open_track(folder, "system", taps, opened_taps);
    if (!opened) return finish_empty(opened.error());  // the microphone writer stops with `mic`
    system.emplace(std::move(*opened));
  }

  ActiveFlag active;
  auto recording = std::make_unique<Recording>(std::move(active), std::move(mark));
  recording->started_at = Clock::now();
  recording->shared = std::make_shared<RecorderShared>();
  recording->meeting_id = meeting_id;
  recording->meeting_id_copy = meeting_id;
  recording->root = root;
  recording->folder = folder;
  recording->mic_track = std::move(mic->track);
  recording->mic_writer.emplace(std::move(mic->writer));
  if (system) {
    recording->system_track = std::move(system->track);
    recording->system_writer.emplace(std::move(system->writer));
  }

  if (recording->system_writer) {
    const auto& writer = *recording->system_writer;
    auto loopback = services_.start_loopback
                        ? services_.start_loopback(CaptureTarget{writer.ring(), writer.state(), recording->started_at})
                        : base::Result<std::unique_ptr<LoopbackHandle>>(
                              std::unexpected(base::Error{"no_loopback", "no system-audio capture"}));
    if (!loopback) return finish_empty(error(fmt::format("start: {}", loopback.error().message), "meeting_loopback"));
    recording->loopback = std::move(*loopback);
  }

  const auto& mic_writer = *recording->mic_writer;
  auto mic_capture = services_.start_mic(CaptureTarget{mic_writer.ring(), mic_writer.state(), recording->started_at},
                                         recording->shared);
  if (mic_capture) {
    recording->mic_capture = std::move(*mic_capture);
  } else {
    recording->shared->set_error(fmt::format("meeting_thread ({})", mic_capture.error().message));
    recording->shared->microphone_down.store(true);
  }

  stage_log_write("meeting recording started", meeting_id);
  {
    std::lock_guard notice_lock(stop_notice_mu_);
    stop_notice_.reset();
  }
  RecordingStarted started{snapshot_of(*recording, RecorderPhase::recording), std::move(opened_taps)};
  state_ = std::move(recording);
  return started;
}

std::expected<RecordSnapshot, RecorderError> MeetingRecorder::stop_meeting_recording(std::string_view meeting_id,
                                                                                      bool save) {
  std::unique_ptr<Recording> recording;
  double elapsed = 0;
  {
    std::lock_guard lock(mu_);
    if (std::holds_alternative<std::monostate>(state_)) {
      return std::unexpected(error("no meeting is recording", "meeting_not_recording"));
    }
    if (const auto* saving = std::get_if<Saving>(&state_)) {
      if (same_meeting_id(saving->meeting_id, meeting_id)) {
        return std::unexpected(error("the meeting is still being saved", "meeting_saving"));
      }
      return std::unexpected(error("another meeting id", "meeting_not_recording"));
    }
    auto& held = std::get<std::unique_ptr<Recording>>(state_);
    if (!same_meeting_id(held->meeting_id, meeting_id)) {
      return std::unexpected(error("another meeting id", "meeting_not_recording"));
    }
    recording = std::move(held);
    elapsed = seconds_since(recording->started_at);
    state_ = Saving{recording->meeting_id};
  }
  // Whatever happens below, the recording is released and the recorder goes back to idle.
  struct Release {
    MeetingRecorder& self;
    std::unique_ptr<Recording>& recording;
    ~Release() {
      if (recording) self.release_recording(std::move(recording));
    }
  } release{*this, recording};
  Recording& r = *recording;

  if (r.loopback) r.loopback->stop();
  r.loopback.reset();
  if (r.mic_capture) r.mic_capture->stop();
  r.mic_capture.reset();
  r.mic_writer->stop();
  if (r.system_writer) r.system_writer->stop();

  const auto levels = r.mic_writer->state()->levels_copy();
  if (levels.frames > 0) stage_log_write("meeting mic level", "Microphone: " + handoff::level_summary_text(levels));

  struct Finishing {
    std::string_view name;
    std::shared_ptr<rec::track::TrackWriter> track;
    std::optional<std::int64_t> offset;
    bool written = false;
  };
  std::vector<Finishing> tracks{{"mic", r.mic_track, std::nullopt, false}};
  if (r.system_track) tracks.push_back({"system", r.system_track, std::nullopt, false});

  const auto elapsed_ms = static_cast<std::int64_t>(std::min(elapsed * 1000.0, 9.0e18));
  RecorderPhase phase = RecorderPhase::cancelled;
  if (save) {
    std::uint64_t long_gaps = 0;
    {
      std::lock_guard gaps_lock(r.shared->gaps_mu);
      long_gaps = count_long_gaps(microphone_gap_records(r.shared->microphone_gaps, elapsed_ms));
    }
    if (long_gaps != 0) stage_log_write("meeting error event", "meeting_gap");
    for (auto& t : tracks) {
      const auto done = rec::track::track_finish(*t.track, r.folder / fmt::format("{}.wav", t.name));
      t.offset = first_audio_offset(done.sealed_manifest);
      t.written = done.wav_result.written();
    }
    phase = RecorderPhase::stopped;
  }
  for (auto& t : tracks) (void)rec::track::track_writer_join(*t.track, kJoinTimeout);
  if (!save) {
    for (auto& t : tracks) {
      auto verified = rec::journal::verify_capture_audio(r.folder / fmt::format("{}-capture", t.name));
      if (verified) t.offset = first_audio_offset(*verified);
    }
  }

  IndexFinishInfo info;
  info.mic_offset_ms = tracks[0].offset;
  info.has_mic_track = tracks[0].written;
  if (tracks.size() > 1) {
    info.system_offset_ms = tracks[1].offset;
    info.has_system_track = tracks[1].written;
  }
  info.duration_seconds = elapsed;
  std::optional<std::string> library_error;
  if (auto finished = services_.index->finish(r.root, r.meeting_id_copy, info); !finished) {
    library_error = std::string(store_failure_text(finished.error()));
    stage_log_write("meeting save pending", fmt::format("{} index {}", r.meeting_id, *library_error));
  } else if (services_.stop_live_document) {
    services_.stop_live_document(r.root, r.meeting_id);
  }
  stage_log_write(save ? "meeting recording stopped" : "meeting recording cancelled", r.meeting_id);

  RecordSnapshot snapshot = snapshot_of(r, phase);
  snapshot.library_error = std::move(library_error);
  return snapshot;
}

void MeetingRecorder::release_recording(std::unique_ptr<Recording> recording) {
  const std::string meeting_id = recording->meeting_id;
  recording.reset();
  std::lock_guard lock(mu_);
  if (const auto* saving = std::get_if<Saving>(&state_); saving && saving->meeting_id == meeting_id) {
    state_ = std::monostate{};
  }
}

RecordSnapshot MeetingRecorder::snapshot_of(Recording& r, RecorderPhase phase) {
  RecordFacts facts;
  facts.meeting_id = r.meeting_id;
  facts.elapsed_seconds = seconds_since(r.started_at);
  {
    std::lock_guard lock(transcribed_mu_);
    if (transcribed_up_to_ && same_meeting_id(transcribed_up_to_->first, r.meeting_id)) {
      facts.transcribed_up_to = transcribed_up_to_->second;
    }
  }
  facts.microphone = rec::track::track_snapshot(*r.mic_track->status());
  facts.microphone_handoff = r.mic_writer->state()->counters();
  if (r.system_track) {
    facts.system = rec::track::track_snapshot(*r.system_track->status());
    facts.system_handoff = r.system_writer->state()->counters();
  }
  if (r.loopback) facts.loopback = r.loopback->counters().status();
  facts.microphone_error = r.shared->error();
  facts.microphone_reopens = r.shared->microphone_reopens.load();
  facts.microphone_down = r.shared->microphone_down.load();
  facts.microphone_gaps = r.shared->gaps().size();
  facts.silent = r.sound_monitor.silent;
  facts.build_channel = services_.build_channel;
  return build_record_state(facts, phase);
}

RecordSnapshot MeetingRecorder::meeting_record_state() {
  std::lock_guard lock(mu_);
  if (auto* held = std::get_if<std::unique_ptr<Recording>>(&state_)) return snapshot_of(**held, RecorderPhase::recording);
  if (const auto* saving = std::get_if<Saving>(&state_)) return saving_record_state(saving->meeting_id);
  std::lock_guard notice_lock(stop_notice_mu_);
  return idle_record_state(stop_notice_);
}

void MeetingRecorder::set_stop_notice(std::string text) {
  std::lock_guard lock(stop_notice_mu_);
  stop_notice_ = std::move(text);
}

void MeetingRecorder::set_transcribed_up_to(std::string meeting_id, std::optional<std::string> text) {
  std::lock_guard lock(transcribed_mu_);
  if (text) {
    transcribed_up_to_.emplace(std::move(meeting_id), std::move(*text));
  } else {
    transcribed_up_to_.reset();
  }
}

MeetingRecorder::Recording* MeetingRecorder::recording_of(std::string_view meeting_id) {
  auto* held = std::get_if<std::unique_ptr<Recording>>(&state_);
  if (!held || !same_meeting_id((*held)->meeting_id, meeting_id)) return nullptr;
  return held->get();
}

std::optional<OpenedTaps> MeetingRecorder::open_live_taps() {
  std::lock_guard lock(mu_);
  auto* held = std::get_if<std::unique_ptr<Recording>>(&state_);
  if (!held) return std::nullopt;
  Recording& r = **held;
  OpenedTaps opened{r.meeting_id, {}};
  if (auto rx = handoff::attach_live_tap(*r.mic_writer)) opened.taps.push_back({"mic", std::move(*rx)});
  if (r.system_writer) {
    if (auto rx = handoff::attach_live_tap(*r.system_writer)) opened.taps.push_back({"system", std::move(*rx)});
  }
  return opened;
}

std::optional<PeakLevels> MeetingRecorder::take_peak_levels(std::string_view meeting_id) {
  std::lock_guard lock(mu_);
  Recording* r = recording_of(meeting_id);
  if (!r) return std::nullopt;
  PeakLevels peaks;
  peaks.microphone = r->mic_writer->state()->take_peak_rms();
  if (r->system_writer) {
    peaks.has_system = true;
    peaks.system = r->system_writer->state()->take_peak_rms();
  }
  return peaks;
}

std::optional<RecordingHealth> MeetingRecorder::recording_health(std::string_view meeting_id) {
  std::lock_guard lock(mu_);
  Recording* r = recording_of(meeting_id);
  if (!r) return std::nullopt;
  RecordingHealth health;
  health.elapsed_ms = ms_since(r->started_at);
  const std::int64_t last_buffer = r->shared->last_buffer_ms.load();
  health.mic_buffer_seen = last_buffer != -1;
  health.mic_last_buffer_ms = last_buffer > 0 ? static_cast<std::uint64_t>(last_buffer) : 0;
  health.microphone_up = !r->shared->microphone_down.load();
  health.microphone_failed = rec::track::track_snapshot(*r->mic_track->status()).error.has_value();
  if (r->loopback) {
    const auto& counters = r->loopback->counters();
    const std::uint64_t progress = counters.audio_progress.load();
    if (progress > r->last_loopback_count) {
      r->last_loopback_count = progress;
      r->system_heard_at_ms = health.elapsed_ms;
    }
    health.loopback_device_present = !counters.device_missing.load();
  }
  if (r->system_track) {
    health.has_system_track = true;
    health.system_heard_ms = r->system_heard_at_ms;
    health.system_failed = rec::track::track_snapshot(*r->system_track->status()).error.has_value();
  }
  return health;
}

void MeetingRecorder::check_meeting_mic_sound(std::string_view meeting_id) {
  std::lock_guard lock(mu_);
  Recording* r = recording_of(meeting_id);
  if (!r) return;
  if (r->shared->microphone_down.load() || r->shared->sound_check_paused.load() ||
      rec::track::track_snapshot(*r->mic_track->status()).error) {
    return;
  }
  const auto stats = r->mic_writer->state()->levels_copy();
  const std::uint64_t reopens = r->shared->microphone_reopens.load();
  if (reopens != r->last_reopen_count) {
    r->last_reopen_count = reopens;
    if (sound_monitor_rebase(r->sound_monitor, stats)) {
      stage_log_write("meeting mic sound", "Microphone: the microphone reopened");
    }
    return;
  }
  switch (sound_monitor_check(r->sound_monitor, stats)) {
    case SoundChange::none: return;
    case SoundChange::became_silent: {
      const auto text = sound_monitor_text(r->sound_monitor, stats).value_or("silent");
      stage_log_write("meeting mic silent", fmt::format("Microphone: {}; {}", text, handoff::level_summary_text(stats)));
      return;
    }
    case SoundChange::sound_back: stage_log_write("meeting mic sound", "Microphone: 1 s of sound arrived"); return;
  }
}

void MeetingRecorder::set_sound_check_paused(std::string_view meeting_id, bool paused) {
  std::lock_guard lock(mu_);
  if (Recording* r = recording_of(meeting_id)) r->shared->sound_check_paused.store(paused);
}

bool MeetingRecorder::any_audio_received() {
  std::lock_guard lock(mu_);
  auto* held = std::get_if<std::unique_ptr<Recording>>(&state_);
  if (!held) return false;
  const Recording& r = **held;
  if (rec::track::track_snapshot(*r.mic_track->status()).frames_appended > 0) return true;
  return r.system_track && rec::track::track_snapshot(*r.system_track->status()).frames_appended > 0;
}

std::optional<double> MeetingRecorder::recording_elapsed() {
  std::lock_guard lock(mu_);
  auto* held = std::get_if<std::unique_ptr<Recording>>(&state_);
  if (!held) return std::nullopt;
  return seconds_since((*held)->started_at);
}

std::string_view store_failure_text(StoreFailure failure) {
  switch (failure) {
    case StoreFailure::io: return "io";
    case StoreFailure::corrupt: return "corrupt";
    case StoreFailure::invalid: return "invalid";
    case StoreFailure::protected_: return "protected";
    case StoreFailure::verification_failed: return "verification_failed";
    case StoreFailure::missing_record: return "missing_record";
    case StoreFailure::wrong_meeting: return "wrong_meeting";
  }
  return "io";
}

std::optional<MicDevices> meeting_mic_devices(const std::optional<MicInventory>& inventory) {
  if (!inventory) return std::nullopt;
  if (inventory->entries.empty() && !inventory->default_id && inventory->problem) return std::nullopt;
  MicDevices devices;
  for (const auto& entry : inventory->entries) {
    if (entry.usable) devices.ids.push_back(entry.id);
  }
  devices.default_id = inventory->default_id;
  return devices;
}

}  // namespace zuvo::hub::meetings::recorder
