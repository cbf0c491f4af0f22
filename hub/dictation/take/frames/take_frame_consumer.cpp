#include "hub/dictation/take/frames/take_frame_consumer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "desktop/wasapi_input/capture_system.h"
#include "desktop/wasapi_input/owner.h"
#include "hub/dictation/take/frames/boost_memory.h"
#include "hub/dictation/take/links/live_takes.h"
#include "hub/dictation/take/runtime/take_runtime.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {

namespace wi = desktop::wasapi_input;

namespace {

constexpr float kSoundHeardMs = 40;
constexpr std::uint64_t kMeterEveryNs = 50'000'000;
constexpr std::uint16_t kSilentPeak = 33;
constexpr std::uint32_t kQuietSpeechBlocks = 10;

const char* flag_text(bool value) { return value ? "true" : "false"; }

}  // namespace

double batch_level_dbfs(std::span<const std::int16_t> samples) {
  if (samples.empty()) return -120.0;
  double energy = 0;
  for (auto s : samples) energy += static_cast<double>(s) * s;
  const double rms = std::sqrt(energy / static_cast<double>(samples.size()));
  if (rms <= 0) return -120.0;
  return std::max(-120.0, 20.0 * std::log10(rms / 32768.0));
}

TakeFrameConsumer::TakeFrameConsumer(TakeFrameConsumerParts parts)
    : p_(std::move(parts)), onset_(core::audio::SoundOnsetMeter::create(16000)) {}

void TakeFrameConsumer::operator()(wi::CaptureEvent event) {
  if (std::holds_alternative<wi::CaptureStarted>(event)) {
    if (p_.start_watch) p_.start_watch->send(false);
  } else if (auto* packet = std::get_if<wi::Packet>(&event)) {
    on_packet(*packet);
  } else if (auto* batch = std::get_if<wi::AudioBatch>(&event)) {
    on_batch(*batch);
  } else if (auto* finished = std::get_if<wi::SegmentFinished>(&event)) {
    on_segment_finished(finished->summary);
  } else if (auto* failed = std::get_if<wi::CaptureFailed>(&event)) {
    on_failed(failed->error);
  } else if (std::holds_alternative<wi::CaptureEnded>(event)) {
    on_ended();
  }
  // EndpointNotice: nothing to do; a device loss arrives as CaptureFailed.
}

void TakeFrameConsumer::on_packet(const wi::Packet& packet) {
  if (!packet.has_segment || packet.segment_generation != p_.take || packet.frames == 0) return;
  if ((packet.flags & wi::kPacketSilent) == 0) heard_ = true;
  // A discontinuity on the first packet only says where the capture began.
  if ((packet.flags & wi::kPacketDiscontinuity) != 0 && packets_ > 0) ++gaps_;
  ++packets_;
}

void TakeFrameConsumer::on_batch(wi::AudioBatch& batch) {
  if (batch.segment_generation != p_.take) return;
  std::span<std::int16_t> samples(batch.samples);
  const bool live = take_is_live();
  const double level_dbfs = live ? batch_level_dbfs(samples) : -120.0;

  p_.boost.apply(samples);
  samples_ += samples.size();
  if (p_.audio) p_.audio->append(samples);
  if (p_.tail) {
    std::lock_guard lock(p_.tail->mu);
    p_.tail->tracker.feed(samples);
  }

  if (!limit_sent_ && p_.audio) {
    if (p_.audio->limit_reached()) {
      limit_sent_ = true;
      send(msg::LongestTake{p_.take});
    } else if (const auto seconds = p_.audio->seconds(); seconds != last_whole_second_) {
      last_whole_second_ = seconds;
      auto label = time_left_label(seconds);
      if (!label) {
        last_time_left_.reset();
      } else if (label != last_time_left_) {
        last_time_left_ = label;
        send(msg::TakeNote{p_.take, *label});
      }
    }
  }

  if (p_.spool && p_.spool_entry) p_.spool->append(*p_.spool_entry, samples);

  for (auto s : samples) {
    const auto magnitude = static_cast<std::uint16_t>(s == -32768 ? 32767 : std::abs(s));
    peak_ = std::max(peak_, magnitude);
  }

  if (heard_ && onset_) {
    if (onset_->feed(samples) && core::audio::sound_heard(onset_->report())) {
      onset_.reset();
      send(msg::SpeechHeard{p_.take});
    }
  }

  const double seconds = static_cast<double>(samples.size()) / 16000.0;
  if (live && first_audio_) {
    const double gain = p_.boost.gain_db();
    if (p_.levels.live_listener_level) p_.levels.live_listener_level(p_.take, level_dbfs, gain, seconds);
    if (p_.levels.report_take_level) p_.levels.report_take_level(p_.take, level_dbfs, gain, seconds);
  }

  if (first_audio_) {
    double energy = 0;
    for (auto s : samples) {
      const double v = s / 32768.0;
      energy += v * v;
    }
    const double rms = samples.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(samples.size()));
    update_meter(std::min(1.0, rms * 6.0));
  }

  if (!samples.empty() && !first_audio_ && heard_) {
    first_audio_ = true;
    if (p_.start_watch) {
      p_.start_watch->send(true);
      p_.start_watch.reset();
    }
    send(msg::MicrophoneReady{p_.take});
  }
}

void TakeFrameConsumer::update_meter(double level) {
  meter_high_ = std::max(meter_high_, level);
  const auto now = p_.clock ? p_.clock->monotonic_now() : p_.mic_start;
  const auto since_start = static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(now - p_.mic_start).count()));
  if (meter_emitted_ && since_start - meter_last_ns_ < kMeterEveryNs) return;
  meter_emitted_ = true;
  meter_last_ns_ = since_start;
  const double emitted = meter_high_;
  meter_high_ = 0;
  if (take_is_live()) {
    if (p_.levels.live_listener_meter) p_.levels.live_listener_meter(p_.take, emitted);
  } else if (p_.levels.pill_show_level) {
    p_.levels.pill_show_level(p_.take, emitted);
  }
}

void TakeFrameConsumer::on_segment_finished(const wi::SegmentSummary& summary) {
  if (summary.generation != p_.take) return;
  p_.start_watch.reset();
  finished_ = true;
  write_boost_summary();
  platform::stage_log_write(kLocalMicStage,
                            fmt::format("{} source: {} packets, {} gaps, flushed={}, clock-proof={}",
                                        take_log_prefix(p_.take), packets_, gaps_, flag_text(summary.flushed),
                                        flag_text(summary.clean)));
  const bool clean_end = gaps_ == 0 && summary.flushed;
  post(TakeSealed{p_.take, clean_end});
  send(msg::AudioSealed{p_.take, std::max(summary.frames, samples_), clean_end, peak_});
}

void TakeFrameConsumer::on_failed(const wi::CaptureError& error) {
  p_.device_ping.send(DevicePing{});
  send(msg::MicrophoneFault{p_.take, wi::capture_error_text(error)});
}

void TakeFrameConsumer::on_ended() {
  if (finished_) return;
  p_.start_watch.reset();
  finished_ = true;
  write_boost_summary();
  post(TakeSealed{p_.take, false});
  send(msg::AudioSealed{p_.take, samples_, false, peak_});
}

void TakeFrameConsumer::write_boost_summary() {
  if (summary_logged_) return;
  summary_logged_ = true;
  const float gain = p_.boost.gain_db();
  remember_boost(p_.label, gain);
  const bool too_quiet = p_.boost.speech_blocks() >= kQuietSpeechBlocks &&
                         p_.boost.speech_blocks() < 2 * p_.boost.over_cap_blocks();
  if (too_quiet) mark_quiet_take(p_.take);
  const bool silent = peak_ < kSilentPeak;
  if (silent) mark_silent_take(p_.take);
  const auto speech = p_.boost.speech_level_p90();
  std::string line = fmt::format("{} boost: +{:.1f} dB, speech {}", take_log_prefix(p_.take), gain,
                                 speech ? fmt::format("{:.1f} dBFS", *speech) : std::string("not measured"));
  if (too_quiet) line += ", too quiet even raised";
  if (silent) line += ", no sound from the microphone";
  platform::stage_log_write(kLocalMicStage, line);
}

void TakeFrameConsumer::send(msg::MicrophoneEventKind event) const {
  p_.controller.send(msg::MicrophoneEvent{std::move(event)});  // a closed inbox drops it
}

void TakeFrameConsumer::post(TakeSignal signal) const {
  if (p_.post_step) {
    p_.post_step(std::move(signal));
  } else {
    post_take_signal(std::move(signal));
  }
}

bool TakeFrameConsumer::take_is_live() const {
  return p_.levels.take_is_live ? p_.levels.take_is_live(p_.take) : live_take_registry().is_live(p_.take);
}

}  // namespace zuvo::hub::dictation::take
