#include "stt-core/engine/audio_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include <ebur128.h>

namespace zuvo::stt_core::engine {
namespace {

constexpr std::uint32_t kTargetRate = 16000;
constexpr double kTargetLoudness = -23.0;
constexpr double kPeakCeiling = 0.8912509381337456;
constexpr double kFullScale = 32768.0;
constexpr int kHalfTaps = 32;

std::int16_t to_sample(double value) {
  return static_cast<std::int16_t>(std::clamp(std::round(value), -32768.0, 32767.0));
}

double sinc(double x) {
  if (std::abs(x) < 1e-12) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

std::vector<std::int16_t> resample_to_16k(std::span<const std::int16_t> in, std::uint32_t rate) {
  if (rate == kTargetRate || in.empty()) return {in.begin(), in.end()};
  const auto count = static_cast<std::size_t>(static_cast<std::uint64_t>(in.size()) *
                                              kTargetRate / rate);
  const double step = static_cast<double>(rate) / kTargetRate;
  const double cutoff = 0.95 * std::min(rate, kTargetRate) / rate;
  const auto last = static_cast<std::int64_t>(in.size()) - 1;
  std::vector<std::int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double p = static_cast<double>(i) * step;
    const auto centre = static_cast<std::int64_t>(std::floor(p));
    double sum = 0;
    double weights = 0;
    for (auto j = std::max<std::int64_t>(0, centre - kHalfTaps);
         j <= std::min(last, centre + kHalfTaps); ++j) {
      const double x = static_cast<double>(j) - p;
      const double w = cutoff * (1 + std::cos(std::numbers::pi * x / kHalfTaps)) / 2 *
                       sinc(cutoff * x);
      sum += w * in[static_cast<std::size_t>(j)];
      weights += w;
    }
    out[i] = std::abs(weights) <= 1e-9 ? 0 : to_sample(sum / weights);
  }
  return out;
}

// The gain that brings the largest absolute sample to the ceiling; none for all zeros.
std::optional<double> peak_limit(std::span<const std::int16_t> samples) {
  int peak = 0;
  for (const auto s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  if (peak == 0) return std::nullopt;
  return kPeakCeiling * kFullScale / peak;
}

std::vector<std::int16_t> scaled(std::span<const std::int16_t> samples, double gain) {
  std::vector<std::int16_t> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [gain](std::int16_t s) { return to_sample(s * gain); });
  return out;
}

}  // namespace

bool speech_energy_test(std::span<const std::int16_t> samples, std::uint32_t sample_rate) {
  const std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(sample_rate * 0.1));
  for (std::size_t start = 0; start < samples.size(); start += window) {
    const auto chunk = samples.subspan(start, std::min(window, samples.size() - start));
    double squares = 0;
    for (const auto s : chunk) {
      const double v = s / kFullScale;
      squares += v * v;
    }
    if (std::sqrt(squares / static_cast<double>(chunk.size())) >= 0.004) return true;
  }
  return false;
}

std::optional<double> integrated_loudness(std::span<const std::int16_t> samples,
                                          std::uint32_t sample_rate) {
  if (samples.empty()) return std::nullopt;
  struct Free {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
  };
  std::unique_ptr<ebur128_state, Free> state(ebur128_init(1, sample_rate, EBUR128_MODE_I));
  if (!state) return std::nullopt;
  // libebur128 takes frames in bounded pushes.
  constexpr std::size_t kPush = 1 << 16;
  for (std::size_t start = 0; start < samples.size(); start += kPush) {
    const auto n = std::min(kPush, samples.size() - start);
    if (ebur128_add_frames_short(state.get(), samples.data() + start, n) != EBUR128_SUCCESS) {
      return std::nullopt;
    }
  }
  double loudness = 0;
  if (ebur128_loudness_global(state.get(), &loudness) != EBUR128_SUCCESS) return std::nullopt;
  if (!std::isfinite(loudness)) return std::nullopt;
  return loudness;
}

std::vector<std::int16_t> preprocess_audio(std::span<const std::int16_t> samples,
                                           std::uint32_t sample_rate) {
  auto resampled = resample_to_16k(samples, sample_rate);
  const auto loudness = integrated_loudness(resampled, kTargetRate);
  const auto limit = peak_limit(resampled);
  if (!loudness || !limit) return resampled;
  const double gain = std::min(std::pow(10.0, (kTargetLoudness - *loudness) / 20), *limit);
  return scaled(resampled, gain);
}

std::vector<std::int16_t> auto_gain(std::span<const std::int16_t> samples,
                                    std::uint32_t sample_rate, double max_gain_db) {
  const auto loudness = integrated_loudness(samples, sample_rate);
  const auto limit = peak_limit(samples);
  if (!loudness || !limit || *loudness >= kTargetLoudness) return {samples.begin(), samples.end()};
  const double gain = std::min({std::pow(10.0, (kTargetLoudness - *loudness) / 20),
                                std::pow(10.0, max_gain_db / 20), *limit});
  if (!(gain > 1.0)) return {samples.begin(), samples.end()};
  return scaled(samples, gain);
}

}  // namespace zuvo::stt_core::engine
