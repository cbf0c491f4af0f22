#pragma once
// A take's frame consumer: the capture's callback for one take. It boosts the take's audio, fills
// its buffer, tail tracker and spool entry, meters its level and first sound, counts packets and
// gaps, and turns the segment's end into the take's seal step and the controller's microphone
// events. Log lines go to the stage "local-mic take". Called only on the capture's owner thread,
// one event at a time (inside the sink's lock of the take microphone).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/audio/quiet_boost.h"
#include "core/audio/sound_onset_meter.h"
#include "desktop/wasapi_input/capture_event.h"
#include "hub/dictation/take/controller/controller_message.h"
#include "hub/dictation/take/frames/clock_channel.h"
#include "hub/dictation/take/frames/release_tail.h"
#include "hub/dictation/take/frames/take_frame_sinks.h"
#include "hub/dictation/take/steps/take_audio_buffer.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::string_view kLocalMicStage = "local-mic take";

struct DevicePing {};

// Posts a take's lifecycle step to the take thread.
using PostTakeSignal = std::function<void(TakeSignal)>;

struct TakeFrameConsumerParts {
  TakeId take = 0;
  std::string label;  // the microphone label, the key of the boost memory
  ControllerSender controller;
  ClockSender<DevicePing> device_ping;
  std::optional<ClockSender<bool>> start_watch;  // false: set up; true: first audio
  core::audio::QuietBoost boost;
  std::shared_ptr<TakeAudioBuffer> audio;
  std::shared_ptr<SharedTailTracker> tail;
  std::shared_ptr<TakeHistorySpool> spool;
  std::shared_ptr<HistorySpoolHandle> spool_entry;  // may be empty
  std::shared_ptr<os::Clock> clock;
  os::SteadyTime mic_start{};
  PostTakeSignal post_step;  // empty: the process-wide take thread
  TakeLevelSinks levels;
};

class TakeFrameConsumer {
 public:
  explicit TakeFrameConsumer(TakeFrameConsumerParts parts);

  void operator()(desktop::wasapi_input::CaptureEvent event);

  std::uint64_t packets() const { return packets_; }
  std::uint64_t gaps() const { return gaps_; }
  std::uint64_t samples() const { return samples_; }
  std::uint16_t peak() const { return peak_; }
  bool finished() const { return finished_; }

 private:
  void on_packet(const desktop::wasapi_input::Packet& packet);
  void on_batch(desktop::wasapi_input::AudioBatch& batch);
  void on_segment_finished(const desktop::wasapi_input::SegmentSummary& summary);
  void on_failed(const desktop::wasapi_input::CaptureError& error);
  void on_ended();
  void write_boost_summary();
  void send(msg::MicrophoneEventKind event) const;
  void post(TakeSignal signal) const;
  bool take_is_live() const;
  void update_meter(double level);

  TakeFrameConsumerParts p_;
  std::optional<core::audio::SoundOnsetMeter> onset_;
  bool meter_emitted_ = false;
  std::uint64_t meter_last_ns_ = 0;
  double meter_high_ = 0;
  std::optional<std::string> last_time_left_;
  std::uint64_t packets_ = 0;
  std::uint64_t gaps_ = 0;
  std::uint64_t samples_ = 0;
  std::uint64_t last_whole_second_ = 0;
  std::uint16_t peak_ = 0;
  bool heard_ = false;
  bool limit_sent_ = false;
  bool first_audio_ = false;
  bool finished_ = false;
  bool summary_logged_ = false;
};

// A batch's level in dBFS: 20 log10(RMS / 32768), at least -120; -120 when empty or all zero.
double batch_level_dbfs(std::span<const std::int16_t> samples);

}  // namespace zuvo::hub::dictation::take
