#include "core/audio/sound_onset_meter.h"

#include <cmath>
#include <limits>

namespace zuvo::core::audio {

std::optional<SoundOnsetMeter> SoundOnsetMeter::create(std::uint32_t rate) {
  if (rate == 0) return std::nullopt;
  return SoundOnsetMeter(rate);
}

bool SoundOnsetMeter::feed(std::span<const std::int16_t> samples) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // Loud samples never exceed the batch length, so checking the length covers both counters.
  if (samples.size() > kMax - total_samples_ || samples.size() > kMax - loud_samples_) {
    return false;
  }
  std::uint64_t loud = 0;
  for (std::int16_t s : samples) {
    if (std::abs(static_cast<std::int32_t>(s)) > static_cast<std::int32_t>(kOnsetThreshold)) ++loud;
  }
  total_samples_ += samples.size();
  loud_samples_ += loud;
  return true;
}

OnsetReport SoundOnsetMeter::report() const {
  double ms = static_cast<double>(loud_samples_) / static_cast<double>(rate_) * 1000.0;
  return {ms, ms};
}

bool sound_heard(const OnsetReport& report) {
  return std::isfinite(report.loud_ms) && std::isfinite(report.held_ms) && report.loud_ms >= 40.0 &&
         report.held_ms >= 40.0;
}

}  // namespace zuvo::core::audio
