#pragma once
// The settings page's microphone test: one record per process holding the recording (16 kHz
// mono, at most 5 seconds), the level, the status line and a generation number that turns away
// late events of an earlier test. `MicrophoneTest` itself is a plain value and not thread-safe;
// the process-wide record (mic_test_state.h) is used only under its lock.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::hub::dictation {

inline constexpr std::size_t kMicTestMaxSamples = 80000;
inline constexpr std::uint32_t kMicTestSampleRate = 16000;
inline constexpr std::string_view kMicTestEvent = "dictation://mic-test";

inline constexpr std::string_view kMicTestRecording = "Recording\u2026";
inline constexpr std::string_view kMicTestStopped = "Test stopped.";
inline constexpr std::string_view kMicTestKept = "Recording stays only while this sheet is open.";
inline constexpr std::string_view kMicTestNoAudio = "This microphone delivered no audio.";
inline constexpr std::string_view kMicTestPlaybackFailed = "Playback could not start.";
inline constexpr std::string_view kMicTestConnectFirst = "Connect this microphone and finish recording first.";

// The payload of "dictation://mic-test".
struct MicTestView {
  std::optional<std::string> device;
  bool recording = false;
  double level = 0;
  bool has_recording = false;
  std::optional<std::string> first_audio;
  std::string status;
  friend bool operator==(const MicTestView&, const MicTestView&) = default;
};

// What playback reads: signed 16-bit mono samples at 16000 Hz.
struct MicTestPlayback {
  std::vector<std::int16_t> samples;
  std::uint32_t sample_rate = kMicTestSampleRate;
  std::uint16_t channels = 1;
};

class MicrophoneTest {
 public:
  // Clears everything and moves the generation on; true when a test was recording.
  bool reset_test();
  // A new test of `device`; answers its generation.
  std::uint64_t start_test(std::string device);
  // Ends recording and keeps the samples; true when a test was recording.
  bool stop_test();
  // Only for the current generation while recording; true when it applied.
  bool finish_test(std::uint64_t generation);
  // Only for the current generation (recording or not); true when it applied.
  bool fail_test(std::uint64_t generation, std::string message);
  // Appends what fits below 5 seconds, while recording the current generation.
  void append_samples(std::uint64_t generation, std::span<const std::int16_t> samples);
  // While recording the current generation: level clamped to 0..1, clipped frames added.
  void set_level(std::uint64_t generation, float level, std::uint64_t clipped);
  // The settings page's measure of the first audio; only for the current generation.
  void set_first_audio(std::uint64_t generation, double ms);
  void playback_failed();
  void connect_first();
  // The recording, when one is kept and no test is recording.
  std::optional<MicTestPlayback> playback_source() const;
  MicTestView view() const;

  std::uint64_t generation() const { return generation_; }
  bool recording() const { return recording_; }
  std::size_t sample_count() const { return samples_.size(); }
  std::uint64_t clipped_frames() const { return clipped_frames_; }
  float level() const { return level_; }
  const std::string& status() const { return status_; }

 private:
  bool first_audio_known_ = false;
  double first_audio_ms_ = 0;
  std::vector<std::int16_t> samples_;
  std::string status_;
  std::optional<std::string> device_;
  std::uint64_t generation_ = 0;
  std::uint64_t clipped_frames_ = 0;
  float level_ = 0;
  bool recording_ = false;
  bool has_recording_ = false;
};

// The view as a JSON value (for the event) and as text with its members in the order device,
// recording, level, hasRecording, firstAudio, status.
nlohmann::json mic_test_view_value(const MicTestView& view);
std::string mic_test_view_text(const MicTestView& view);

}  // namespace zuvo::hub::dictation
