#include "hub/dictation/mic_test/microphone_test.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/codec/codec.h"

namespace zuvo::hub::dictation {
namespace {

// The level is a 32-bit value; shown by its shortest decimal so 0.3f reads 0.3, not 0.30000001.
double level_number(float level) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, level);
  if (ec != std::errc()) return static_cast<double>(level);
  *end = '\0';
  return std::strtod(buf, nullptr);
}

std::string first_audio_line(double ms, std::uint64_t clipped) {
  // Whole milliseconds toward zero; not-a-number and out-of-range values saturate (NaN as 0).
  std::int64_t whole = 0;
  if (!std::isnan(ms)) {
    const double t = std::trunc(ms);
    if (t >= 9.2e18) {
      whole = std::numeric_limits<std::int64_t>::max();
    } else if (t <= -9.2e18) {
      whole = std::numeric_limits<std::int64_t>::min();
    } else {
      whole = static_cast<std::int64_t>(t);
    }
  }
  return "First audio: " + std::to_string(whole) + " ms \u00B7 " + std::to_string(clipped) + " clipped frames";
}

// The declared order of the view's members.
struct ViewRecord {
  std::optional<std::string> device;
  bool recording = false;
  double level = 0;
  bool hasRecording = false;
  std::optional<std::string> firstAudio;
  std::string status;
  static constexpr std::string_view record_name = "MicTestView";
  static constexpr auto fields = std::tuple{
      base::codec::field<&ViewRecord::device>("device", base::codec::nullable),
      base::codec::field<&ViewRecord::recording>("recording"),
      base::codec::field<&ViewRecord::level>("level"),
      base::codec::field<&ViewRecord::hasRecording>("hasRecording"),
      base::codec::field<&ViewRecord::firstAudio>("firstAudio", base::codec::nullable),
      base::codec::field<&ViewRecord::status>("status")};
};

}  // namespace

bool MicrophoneTest::reset_test() {
  const bool was_recording = recording_;
  ++generation_;
  recording_ = false;
  level_ = 0;
  samples_.clear();
  has_recording_ = false;
  first_audio_known_ = false;
  first_audio_ms_ = 0;
  clipped_frames_ = 0;
  device_.reset();
  status_.clear();
  return was_recording;
}

std::uint64_t MicrophoneTest::start_test(std::string device) {
  reset_test();
  device_ = std::move(device);
  recording_ = true;
  status_ = kMicTestRecording;
  return generation_;
}

bool MicrophoneTest::stop_test() {
  const bool was_recording = recording_;
  ++generation_;
  if (recording_) status_ = kMicTestStopped;
  recording_ = false;
  level_ = 0;
  return was_recording;
}

bool MicrophoneTest::finish_test(std::uint64_t generation) {
  if (generation != generation_ || !recording_) return false;
  ++generation_;
  has_recording_ = !samples_.empty();
  recording_ = false;
  level_ = 0;
  status_ = has_recording_ ? kMicTestKept : kMicTestNoAudio;
  return true;
}

bool MicrophoneTest::fail_test(std::uint64_t generation, std::string message) {
  if (generation != generation_) return false;
  ++generation_;
  recording_ = false;
  level_ = 0;
  status_ = std::move(message);
  return true;
}

void MicrophoneTest::append_samples(std::uint64_t generation, std::span<const std::int16_t> samples) {
  if (generation != generation_ || !recording_) return;
  const auto room = kMicTestMaxSamples - std::min(samples_.size(), kMicTestMaxSamples);
  const auto n = std::min(room, samples.size());
  samples_.insert(samples_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
}

void MicrophoneTest::set_level(std::uint64_t generation, float level, std::uint64_t clipped) {
  if (generation != generation_ || !recording_) return;
  level_ = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
  clipped_frames_ += clipped;
}

void MicrophoneTest::set_first_audio(std::uint64_t generation, double ms) {
  if (generation != generation_) return;
  first_audio_known_ = true;
  first_audio_ms_ = ms;
}

void MicrophoneTest::playback_failed() { status_ = kMicTestPlaybackFailed; }

void MicrophoneTest::connect_first() { status_ = kMicTestConnectFirst; }

std::optional<MicTestPlayback> MicrophoneTest::playback_source() const {
  if (!has_recording_ || recording_) return std::nullopt;
  return MicTestPlayback{samples_, kMicTestSampleRate, 1};
}

MicTestView MicrophoneTest::view() const {
  MicTestView v;
  v.device = device_;
  v.recording = recording_;
  v.level = level_number(level_);
  v.has_recording = has_recording_;
  if (first_audio_known_) v.first_audio = first_audio_line(first_audio_ms_, clipped_frames_);
  v.status = status_;
  return v;
}

nlohmann::json mic_test_view_value(const MicTestView& view) {
  return nlohmann::json{
      {"device", view.device ? nlohmann::json(*view.device) : nlohmann::json(nullptr)},
      {"recording", view.recording},
      {"level", view.level},
      {"hasRecording", view.has_recording},
      {"firstAudio", view.first_audio ? nlohmann::json(*view.first_audio) : nlohmann::json(nullptr)},
      {"status", view.status},
  };
}

std::string mic_test_view_text(const MicTestView& view) {
  return base::codec::write_json(
      ViewRecord{view.device, view.recording, view.level, view.has_recording, view.first_audio, view.status});
}

}  // namespace zuvo::hub::dictation
