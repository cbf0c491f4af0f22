#include "hub/meetings/recorder/meeting_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/journal/capture_test_support.h"
#include "core/meetings/recording/journal_so_far/saved_audio.h"
#include "hub/meetings/handoff/hand_off.h"
#include "hub/meetings/recorder/activity_marks.h"
#include "hub/meetings/recorder/meeting_mic.h"
#include "hub/meetings/recorder/scripted_loopback.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/audio/scripted_microphones.h"
#include "testing/temp_home.h"

namespace zuvo::hub::meetings::recorder {
namespace {

using namespace std::chrono_literals;
namespace rec = core::meetings::recording;
using rec::journal::test_support::slurp;
using rec::journal::test_support::track_pcm;

// The meeting index as the recorder sees it, keeping every call.
class FakeIndex final : public MeetingIndex {
 public:
  std::expected<void, StoreFailure> add(const std::filesystem::path&, std::string_view meeting_id,
                                        const nlohmann::json& entry) override {
    std::lock_guard lock(mu);
    added.emplace_back(meeting_id, entry);
    if (add_failure) return std::unexpected(*add_failure);
    return {};
  }
  std::expected<void, StoreFailure> finish(const std::filesystem::path&, std::string_view meeting_id,
                                           const IndexFinishInfo& info) override {
    std::lock_guard lock(mu);
    finished.emplace_back(meeting_id, info);
    if (finish_failure) return std::unexpected(*finish_failure);
    return {};
  }

  std::mutex mu;
  std::vector<std::pair<std::string, nlohmann::json>> added;
  std::vector<std::pair<std::string, IndexFinishInfo>> finished;
  std::optional<StoreFailure> add_failure;
  std::optional<StoreFailure> finish_failure;
};

// A microphone the test feeds by hand: it keeps what the recorder hands to a capture.
struct HandFedMic {
  std::optional<CaptureTarget> target;
  std::shared_ptr<RecorderShared> shared;

  MicStarter starter() {
    return [this](CaptureTarget t, std::shared_ptr<RecorderShared> s) -> base::Result<std::unique_ptr<CaptureHandle>> {
      target = std::move(t);
      shared = std::move(s);
      struct Idle final : CaptureHandle {
        void stop() override {}
      };
      return std::make_unique<Idle>();
    };
  }
  void feed(const std::string& pcm, std::int64_t position_ms) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(pcm.data()), pcm.size());
    ASSERT_TRUE(handoff::hand_off_push(*target->ring, *target->writer_state, bytes, position_ms));
  }
};

std::vector<std::uint8_t> as_bytes(const std::string& s) { return {s.begin(), s.end()}; }

class MeetingRecorderTest : public ::testing::Test {
 protected:
  RecorderServices services(MicStarter mic, LoopbackStarter loopback = {}) {
    RecorderServices s;
    s.index = index_;
    s.start_mic = std::move(mic);
    s.start_loopback = std::move(loopback);
    s.stop_live_document = [this](const std::filesystem::path&, std::string_view id) {
      live_stopped_.emplace_back(id);
      if (during_save_) during_save_(id);
    };
    s.build_channel = agent::BuildChannelKind::beta;
    return s;
  }

  // A 16 kHz mono microphone that plays `pcm` once, as the default device.
  std::shared_ptr<os::ScriptedMicrophones> scripted_mic(const std::string& pcm) {
    auto mics = std::make_shared<os::ScriptedMicrophones>();
    os::ScriptedMicrophone mic;
    mic.id = "{0.0.1.00000000}.{meeting-desk}";
    mic.name = "Desk microphone";
    mic.format = os::wave_format_block(1, 16'000, 1, 16, false);
    mic.pcm = as_bytes(pcm);
    mic.packet_frames = 160;
    mic.buffer_frames = 16'000;
    mics->add(mic);
    mics->set_default(mic.id);
    return mics;
  }

  // Waits until the recording's microphone (and system) tracks took these many frames.
  static bool await_frames(MeetingRecorder& recorder, std::uint64_t mic, std::uint64_t system = 0) {
    for (int i = 0; i < 2000; ++i) {
      const auto s = recorder.meeting_record_state();
      if (s.microphone && s.microphone->frames_appended >= mic && (system == 0 || (s.system && s.system->frames_appended >= system))) {
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path folder(const std::string& id) const { return root() / "Meetings" / id; }

  testing::TempDir dir_;
  platform::StageLines stages_;
  std::shared_ptr<FakeIndex> index_ = std::make_shared<FakeIndex>();
  std::vector<std::string> live_stopped_;
  std::function<void(std::string_view)> during_save_;
  const nlohmann::json entry_ = {{"sourceApp", "Calls"}, {"keepAudioAtCapture", true}};
};

TEST_F(MeetingRecorderTest, ASavedRecordingLeavesItsTracksInJournalsAndExactWavFiles) {
  const std::string mic_pcm = track_pcm(0, 32'000);             // 2 s through the scripted microphone
  const std::string system_pcm = track_pcm(1'000'000, 24'000);  // 1.5 s of system audio
  MeetingRecorder recorder(services(meeting_mic_starter(scripted_mic(mic_pcm)),
                                    scripted_loopback_starter({.pcm = system_pcm, .start_ms = 0})));

  auto started = recorder.start_meeting_recording(root(), false, true, entry_);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  const std::string id = *started->state.meeting_id;
  EXPECT_EQ(started->state.phase, RecorderPhase::recording);
  EXPECT_EQ(started->state.word, "Taking notes");
  ASSERT_EQ(started->taps.size(), 2u);
  EXPECT_EQ(started->taps[0].track, "mic");
  EXPECT_EQ(started->taps[1].track, "system");
  EXPECT_TRUE(recording_active());
  EXPECT_EQ(activity_count(kMeetingRecordingActivity), 1u);
  ASSERT_EQ(index_->added.size(), 1u);
  EXPECT_EQ(index_->added[0], std::make_pair(id, entry_));

  ASSERT_TRUE(await_frames(recorder, 32'000, 24'000)) << stages_.text();
  EXPECT_TRUE(recorder.any_audio_received());
  auto stopped = recorder.stop_meeting_recording(id, true);
  ASSERT_TRUE(stopped.has_value()) << stopped.error().message;
  EXPECT_EQ(stopped->phase, RecorderPhase::stopped);
  EXPECT_EQ(stopped->word, "Saving\u2026");
  ASSERT_TRUE(stopped->microphone.has_value());
  EXPECT_TRUE(stopped->microphone->sealed);
  EXPECT_FALSE(stopped->library_error.has_value());

  // The bytes the microphone played are the bytes of the WAV file and of the journal.
  EXPECT_EQ(slurp(folder(id) / "mic.wav"), rec::journal_so_far::wav_header(64'000) + mic_pcm);
  EXPECT_EQ(slurp(folder(id) / "system.wav"), rec::journal_so_far::wav_header(48'000) + system_pcm);
  auto mic_journal = rec::journal::verify_capture_audio(folder(id) / "mic-capture");
  ASSERT_TRUE(mic_journal.has_value()) << mic_journal.error().code;
  EXPECT_TRUE(mic_journal->sealed);
  EXPECT_TRUE(rec::journal_so_far::capture_wav_matches(*mic_journal, folder(id) / "mic.wav"));

  ASSERT_EQ(index_->finished.size(), 1u);
  const auto& [finished_id, info] = index_->finished[0];
  EXPECT_EQ(finished_id, id);
  EXPECT_TRUE(info.has_mic_track);
  EXPECT_TRUE(info.has_system_track);
  EXPECT_EQ(info.mic_offset_ms, mic_journal->parts.front().meeting_offset_ms);
  EXPECT_EQ(info.system_offset_ms, 0);
  EXPECT_GT(info.duration_seconds, 0.0);
  EXPECT_EQ(live_stopped_, std::vector<std::string>{id});

  // The microphone's tap saw every chunk at its place.
  std::string tapped;
  while (auto message = started->taps[0].receiver.try_receive()) tapped += message->pcm;
  EXPECT_EQ(tapped, mic_pcm);

  EXPECT_TRUE(stages_.has("meeting recording started: " + id));
  EXPECT_TRUE(stages_.has("meeting mic started: Microphone: attempt 1"));
  EXPECT_TRUE(stages_.any_containing("meeting mic level: Microphone: 2.0 s, peak"));
  EXPECT_TRUE(stages_.has("meeting recording stopped: " + id));
  EXPECT_FALSE(recording_active());
  EXPECT_EQ(activity_count(kMeetingRecordingActivity), 0u);
  EXPECT_EQ(recorder.meeting_record_state().phase, RecorderPhase::idle);
}

TEST_F(MeetingRecorderTest, ACancelledRecordingKeepsWhatItsJournalCommittedAndWritesNoWav) {
  HandFedMic mic;
  MeetingRecorder recorder(services(mic.starter()));
  auto started = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_TRUE(started.has_value());
  const std::string id = *started->state.meeting_id;
  EXPECT_TRUE(started->state.room);
  EXPECT_FALSE(started->state.system.has_value());
  EXPECT_TRUE(started->taps.empty());
  EXPECT_FALSE(recorder.any_audio_received());

  mic.feed(track_pcm(0, 16'000), 700);  // one second: a checkpoint commits it
  ASSERT_TRUE(await_frames(recorder, 16'000));
  EXPECT_TRUE(recorder.any_audio_received());
  auto cancelled = recorder.stop_meeting_recording(id, false);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->phase, RecorderPhase::cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder(id) / "mic.wav"));
  EXPECT_FALSE(std::filesystem::exists(folder(id) / "system-capture"));

  ASSERT_EQ(index_->finished.size(), 1u);
  const auto& info = index_->finished[0].second;
  EXPECT_EQ(info.mic_offset_ms, 700);
  EXPECT_FALSE(info.has_mic_track);
  EXPECT_FALSE(info.system_offset_ms.has_value());
  EXPECT_FALSE(info.has_system_track);
  EXPECT_TRUE(stages_.has("meeting recording cancelled: " + id));
}

TEST_F(MeetingRecorderTest, OneRecordingAtATimeAndStopsNameTheirMeeting) {
  HandFedMic mic;
  MeetingRecorder recorder(services(mic.starter()));
  auto idle_stop = recorder.stop_meeting_recording("ID", true);
  ASSERT_FALSE(idle_stop.has_value());
  EXPECT_EQ(idle_stop.error(), (RecorderError{"no meeting is recording", "meeting_not_recording"}));

  auto started = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_TRUE(started.has_value());
  const std::string id = *started->state.meeting_id;
  auto second = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), (RecorderError{"a meeting is already recording", "meeting_already_recording"}));

  auto other = recorder.stop_meeting_recording("00000000-0000-4000-8000-000000000000", true);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), (RecorderError{"another meeting id", "meeting_not_recording"}));
  EXPECT_EQ(recorder.meeting_record_state().phase, RecorderPhase::recording);

  std::string lower = id;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(recorder.stop_meeting_recording(lower, true).has_value());
  EXPECT_EQ(index_->added.size(), 1u);
}

TEST_F(MeetingRecorderTest, WhileAMeetingSavesStartsAreRefusedAndTheStateSaysStopping) {
  HandFedMic mic;
  MeetingRecorder recorder(services(mic.starter()));
  std::optional<RecordSnapshot> seen;
  std::optional<RecorderError> start_error, stop_error;
  during_save_ = [&](std::string_view id) {
    seen = recorder.meeting_record_state();
    start_error = recorder.start_meeting_recording(root(), true, false, entry_).error();
    stop_error = recorder.stop_meeting_recording(id, true).error();
  };
  recorder.set_stop_notice("Recording stopped after 3 hours.");
  auto started = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_TRUE(started.has_value());
  EXPECT_FALSE(recorder.meeting_record_state().stop_notice.has_value());
  ASSERT_TRUE(recorder.stop_meeting_recording(*started->state.meeting_id, true).has_value());

  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->phase, RecorderPhase::stopping);
  EXPECT_EQ(seen->meeting_id, started->state.meeting_id);
  EXPECT_EQ(seen->word, "Saving\u2026");
  EXPECT_TRUE(seen->elapsed.empty());
  EXPECT_EQ(start_error, (RecorderError{"The last meeting is still saving. Try again in a moment.", "meeting_saving"}));
  EXPECT_EQ(stop_error, (RecorderError{"the meeting is still being saved", "meeting_saving"}));

  during_save_ = {};
  EXPECT_TRUE(recorder.start_meeting_recording(root(), true, false, entry_).has_value());
}

TEST_F(MeetingRecorderTest, AFailedStartLeavesNothingRunning) {
  HandFedMic mic;
  {
    index_->add_failure = StoreFailure::protected_;
    MeetingRecorder recorder(services(mic.starter()));
    auto started = recorder.start_meeting_recording(root(), true, false, entry_);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), (RecorderError{"Couldn't start recording.", "meeting_index_not_saved"}));
    EXPECT_TRUE(stages_.has("meeting record failed: " + index_->added.back().first + " index protected"));
    EXPECT_TRUE(index_->finished.empty());
    index_->add_failure.reset();
  }
  {
    MeetingRecorder recorder(services(mic.starter(), [](CaptureTarget) -> base::Result<std::unique_ptr<LoopbackHandle>> {
      return std::unexpected(base::Error{"thread_start_failed", "Resource temporarily unavailable"});
    }));
    auto started = recorder.start_meeting_recording(root(), false, false, entry_);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), (RecorderError{"start: Resource temporarily unavailable", "meeting_loopback"}));
    ASSERT_EQ(index_->finished.size(), 1u);
    EXPECT_EQ(index_->finished[0].second, IndexFinishInfo{});
    EXPECT_FALSE(recording_active());
    EXPECT_EQ(activity_count(kMeetingRecordingActivity), 0u);
    EXPECT_EQ(recorder.meeting_record_state().phase, RecorderPhase::idle);
  }
  {
    MeetingRecorder recorder(services(mic.starter()));
    std::string prepared;
    auto started = recorder.start_meeting_recording(root(), true, false, entry_, [&](std::string_view id) {
      prepared = id;
      return std::expected<void, RecorderError>(std::unexpected(RecorderError{"signed out", "meeting_signed_out"}));
    });
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), (RecorderError{"signed out", "meeting_signed_out"}));
    EXPECT_FALSE(std::filesystem::exists(folder(prepared)));
    EXPECT_EQ(index_->added.size(), 2u);
    EXPECT_EQ(activity_count(kMeetingRecordingActivity), 0u);
  }
}

TEST_F(MeetingRecorderTest, AMicrophoneThatCannotStartDoesNotStopTheRecording) {
  MeetingRecorder recorder(services([](CaptureTarget, std::shared_ptr<RecorderShared>) -> base::Result<std::unique_ptr<CaptureHandle>> {
    return std::unexpected(base::Error{"thread_start_failed", "Resource temporarily unavailable"});
  }));
  auto started = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_TRUE(started.has_value());
  EXPECT_TRUE(started->state.microphone_down);
  EXPECT_EQ(started->state.microphone_error, "meeting_thread (Resource temporarily unavailable)");
  const auto health = recorder.recording_health(*started->state.meeting_id);
  ASSERT_TRUE(health.has_value());
  EXPECT_FALSE(health->microphone_up);
  EXPECT_FALSE(health->mic_buffer_seen);
}

TEST_F(MeetingRecorderTest, NoDefaultMicrophoneIsReportedAndTheRecordingGoesOn) {
  auto mics = std::make_shared<os::ScriptedMicrophones>();
  MeetingRecorder recorder(services(meeting_mic_starter(mics)));
  auto started = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_TRUE(started.has_value());
  EXPECT_TRUE(started->state.microphone_down);
  ASSERT_TRUE(started->state.microphone_error.has_value());
  EXPECT_TRUE(stages_.any_containing("meeting mic failed: Microphone: "));
  EXPECT_TRUE(recorder.stop_meeting_recording(*started->state.meeting_id, true).has_value());
}

TEST_F(MeetingRecorderTest, AFailedIndexFinishIsReportedInTheStopsSnapshot) {
  HandFedMic mic;
  MeetingRecorder recorder(services(mic.starter()));
  auto started = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_TRUE(started.has_value());
  const std::string id = *started->state.meeting_id;
  index_->finish_failure = StoreFailure::io;
  auto stopped = recorder.stop_meeting_recording(id, true);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->phase, RecorderPhase::stopped);
  EXPECT_EQ(stopped->library_error, "io");
  EXPECT_TRUE(stages_.has("meeting save pending: " + id + " index io"));
  EXPECT_TRUE(live_stopped_.empty());
}

TEST_F(MeetingRecorderTest, LongMicrophoneGapsAreRecordedAtASavingStop) {
  for (const std::int64_t gap_ms : {5'000, 5'001}) {
    HandFedMic mic;
    MeetingRecorder recorder(services(mic.starter()));
    auto started = recorder.start_meeting_recording(root(), true, false, entry_);
    ASSERT_TRUE(started.has_value());
    mic.shared->microphone_gaps.push_back({1'000, 1'000 + gap_ms});
    EXPECT_EQ(recorder.meeting_record_state().microphone_gaps, 1u);
    const int before = stages_.count("meeting error event: meeting_gap");
    ASSERT_TRUE(recorder.stop_meeting_recording(*started->state.meeting_id, true).has_value());
    EXPECT_EQ(stages_.count("meeting error event: meeting_gap") - before, gap_ms > 5'000 ? 1 : 0) << gap_ms;
  }
}

TEST_F(MeetingRecorderTest, TheSoundCheckLogsASilentMicrophoneOnceAndWarnsInTheSnapshot) {
  HandFedMic mic;
  MeetingRecorder recorder(services(mic.starter()));
  auto started = recorder.start_meeting_recording(root(), true, false, entry_);
  ASSERT_TRUE(started.has_value());
  const std::string id = *started->state.meeting_id;
  recorder.set_sound_check_paused(id, true);
  for (int s = 0; s < 21; ++s) {  // the hand-off ring holds ten seconds
    mic.feed(std::string(32'000, '\0'), s * 1000);
    ASSERT_TRUE(await_frames(recorder, (s + 1) * 16'000));
  }
  recorder.check_meeting_mic_sound(id);
  EXPECT_EQ(stages_.details("meeting mic silent").size(), 0u);  // paused

  recorder.set_sound_check_paused(id, false);
  recorder.check_meeting_mic_sound(id);
  recorder.check_meeting_mic_sound(id);
  const auto lines = stages_.details("meeting mic silent");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Microphone: no sample above -55 dBFS in the 21.0 s since the microphone opened; 21.0 s, "))
      << lines[0];
  EXPECT_TRUE(recorder.meeting_record_state().microphone_warning.has_value());

  // A reopen rebases the check; only digital zero keeps it silent.
  mic.shared->microphone_reopens.fetch_add(1);
  recorder.check_meeting_mic_sound(id);
  EXPECT_TRUE(stages_.details("meeting mic sound").empty());
  EXPECT_TRUE(recorder.meeting_record_state().microphone_warning.has_value());
}

TEST_F(MeetingRecorderTest, HealthPeaksAndTapsAnswerOnlyForTheRecordingMeeting) {
  HandFedMic mic;
  MeetingRecorder recorder(services(mic.starter(), scripted_loopback_starter({.pcm = track_pcm(0, 1600)})));
  EXPECT_FALSE(recorder.open_live_taps().has_value());
  EXPECT_FALSE(recorder.recording_elapsed().has_value());
  auto started = recorder.start_meeting_recording(root(), false, false, entry_);
  ASSERT_TRUE(started.has_value());
  const std::string id = *started->state.meeting_id;
  EXPECT_FALSE(recorder.recording_health("00000000-0000-4000-8000-000000000000").has_value());
  EXPECT_FALSE(recorder.take_peak_levels("00000000-0000-4000-8000-000000000000").has_value());

  auto taps = recorder.open_live_taps();
  ASSERT_TRUE(taps.has_value());
  EXPECT_EQ(taps->meeting_id, id);
  ASSERT_EQ(taps->taps.size(), 2u);
  ASSERT_TRUE(await_frames(recorder, 0, 1600));
  mic.feed(rec::journal::test_support::constant_pcm(16'384, 320), 0);
  ASSERT_TRUE(await_frames(recorder, 320, 1600));

  const auto health = recorder.recording_health(id);
  ASSERT_TRUE(health.has_value());
  EXPECT_TRUE(health->has_system_track);
  EXPECT_TRUE(health->system_heard_ms.has_value());
  EXPECT_TRUE(health->loopback_device_present);
  EXPECT_FALSE(health->system_failed);
  const auto again = recorder.recording_health(id);
  EXPECT_EQ(again->system_heard_ms, health->system_heard_ms);  // no new system audio

  const auto peaks = recorder.take_peak_levels(id);
  ASSERT_TRUE(peaks.has_value());
  EXPECT_NEAR(peaks->microphone, 0.5, 1e-9);
  EXPECT_TRUE(peaks->has_system);
  EXPECT_EQ(recorder.take_peak_levels(id)->microphone, 0.0);

  auto message = taps->taps[0].receiver.receive_for(10s);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->pcm.size(), 640u);
  EXPECT_TRUE(recorder.recording_elapsed().has_value());
  ASSERT_TRUE(recorder.stop_meeting_recording(id, true).has_value());
  EXPECT_TRUE(taps->taps[0].receiver.finished());
}

TEST(MeetingMicDevicesTest, KeepsUsableDevicesAndRefusesAnEmptyProblem) {
  EXPECT_FALSE(meeting_mic_devices(std::nullopt).has_value());
  EXPECT_FALSE(meeting_mic_devices(MicInventory{{}, std::nullopt, true}).has_value());
  EXPECT_EQ(meeting_mic_devices(MicInventory{{}, std::nullopt, false}), MicDevices{});
  const auto devices = meeting_mic_devices(MicInventory{{{"a", true}, {"b", false}, {"c", true}}, "c", true});
  EXPECT_EQ(devices, (MicDevices{{"a", "c"}, "c"}));
}

}  // namespace
}  // namespace zuvo::hub::meetings::recorder
