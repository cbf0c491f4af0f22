#include "core/audio/quiet_boost.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace zuvo::core::audio {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kKnee = 29000.0f;
constexpr float kKneeRange = 3767.0f;  // the knee approaches 32767
constexpr float kSpeechTargetDb = -24.0f;
constexpr float kFloorCeilingDb = -48.0f;
constexpr float kHeadroomDb = -12.0f;
constexpr float kSpeechMinDb = -72.0f;
constexpr float kSpeechAboveFloorDb = 12.0f;
constexpr float kRiseStepDb = 0.6f;

std::int16_t boost(std::int16_t s, float factor) {
  float y = static_cast<float>(s) * factor;
  float magnitude = std::fabs(y);
  if (magnitude > kKnee) {
    magnitude = kKnee + kKneeRange * std::tanh((magnitude - kKnee) / kKneeRange);
    y = std::copysign(magnitude, y);
  }
  float r = std::round(y);
  return static_cast<std::int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

}  // namespace

QuietBoost gain_window_new(float initial_gain_db) {
  QuietBoost b;
  b.gain_db_ = std::isfinite(initial_gain_db) ? std::clamp(initial_gain_db, 0.0f, QuietBoost::kMaxGainDb)
                                              : 0.0f;
  b.window_min_db_ = kInfinity;
  b.noise_floor_db_ = kInfinity;
  return b;
}

float block_level_db(double block_energy) {
  auto rms = static_cast<float>(std::sqrt(block_energy / QuietBoost::kBlockSamples));
  return 20.0f * std::log10(std::max(rms, 0.001f) / 32768.0f);
}

void QuietBoost::apply(std::span<std::int16_t> samples) {
  // The factor changes only at block ends, so it is worked out once per block.
  float factor = std::pow(10.0f, gain_db_ / 20.0f);
  for (std::int16_t& s : samples) {
    double x = s;
    block_energy_ += x * x;
    ++block_samples_;
    if (gain_db_ > 0.0f) s = boost(s, factor);
    if (block_samples_ == kBlockSamples) {
      end_block();
      factor = std::pow(10.0f, gain_db_ / 20.0f);
    }
  }
}

void QuietBoost::end_block() {
  const float level = block_level_db(block_energy_);
  block_energy_ = 0.0;
  block_samples_ = 0;

  const float previous_floor = noise_floor_db_;
  window_min_db_ = std::min(window_min_db_, level);
  const float floor = std::min(previous_floor, window_min_db_);
  if (++window_blocks_ == kWindowBlocks) {
    noise_floor_db_ = window_min_db_;
    window_min_db_ = kInfinity;
    window_blocks_ = 0;
  }

  if (gain_db_ > kHeadroomDb - level) gain_db_ = std::max(kHeadroomDb - level, 0.0f);

  if (!(level > kSpeechMinDb && level >= floor + kSpeechAboveFloorDb)) return;
  ++speech_blocks_;
  if (levels_count_ < kSpeechLevels) {
    speech_levels_[(levels_head_ + levels_count_) % kSpeechLevels] = level;
    ++levels_count_;
  } else {
    speech_levels_[levels_head_] = level;
    levels_head_ = (levels_head_ + 1) % kSpeechLevels;
  }
  const std::optional<float> p90 = speech_level_p90();
  if (!p90) return;
  const float need = kSpeechTargetDb - *p90;
  if (need > kMaxGainDb) ++over_cap_blocks_;
  const float target = std::max(0.0f, std::min(kFloorCeilingDb - floor, std::min(need, kMaxGainDb)));
  gain_db_ = gain_db_ < target ? std::min(gain_db_ + kRiseStepDb, target) : target;
}

std::optional<float> QuietBoost::speech_level_p90() const {
  if (levels_count_ < 5) return std::nullopt;
  // Order does not matter for a percentile; the ring's storage is copied as it lies.
  std::array<float, kSpeechLevels> sorted{};
  std::copy_n(speech_levels_.begin(), levels_count_, sorted.begin());
  auto end = sorted.begin() + static_cast<std::ptrdiff_t>(levels_count_);
  std::sort(sorted.begin(), end, [](float a, float b) { return std::strong_order(a, b) < 0; });
  return sorted[(9 * levels_count_ - 9) / 10];
}

}  // namespace zuvo::core::audio
