#include "hub/dictation/take/frames/release_tail.h"

#include <algorithm>
#include <cmath>

namespace zuvo::hub::dictation::take {

namespace {

double batch_level_db(std::span<const std::int16_t> samples) {
  if (samples.empty()) return -120.0;
  double energy = 0;
  for (auto s : samples) energy += static_cast<double>(s) * s;
  const double rms = std::sqrt(energy / static_cast<double>(samples.size()));
  if (rms <= 0) return -120.0;
  return std::max(-120.0, 20.0 * std::log10(rms / 32768.0));
}

std::size_t level_bin(double db) { return static_cast<std::size_t>(std::clamp(std::lround(-db), 0L, 100L)); }

}  // namespace

double ReleaseTailTracker::voice_threshold_db() const {
  constexpr double kFloorDb = -60.0;
  if (batches_ == 0) return kFloorDb;
  // The 10th and 90th percentile levels: the noise floor and the loud part of the take.
  auto percentile = [&](double fraction) {
    const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(batches_)));
    std::uint64_t seen = 0;
    for (std::size_t bin = 101; bin-- > 0;) {  // quietest first
      seen += histogram_[bin];
      if (seen >= std::max<std::uint64_t>(wanted, 1)) return -static_cast<double>(bin);
    }
    return 0.0;
  };
  const double floor_db = percentile(0.1);
  const double loud_db = percentile(0.9);
  return std::max(kFloorDb, std::min(floor_db + 10.0, loud_db - 6.0));
}

void ReleaseTailTracker::feed(std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  const double level = batch_level_db(samples);
  ++histogram_[level_bin(level)];
  ++batches_;
  const std::uint64_t voiced = level >= voice_threshold_db() ? samples.size() : 0;
  window_.emplace_back(samples.size(), voiced);
  window_samples_ += samples.size();
  const auto span = static_cast<std::uint64_t>(kTailWindowMs * rate_ / 1000.0);
  while (!window_.empty() && window_samples_ - window_.front().first >= span) {
    window_samples_ -= window_.front().first;
    window_.pop_front();
  }
}

TailAnalysis ReleaseTailTracker::analyse(std::uint32_t configured_ms) const {
  TailAnalysis a;
  a.configured_ms = configured_ms;
  const double ms_per_sample = 1000.0 / rate_;
  std::uint64_t voiced = 0;
  for (const auto& [n, v] : window_) voiced += v;
  a.window_ms = static_cast<double>(window_samples_) * ms_per_sample;
  a.voiced_ms = static_cast<double>(voiced) * ms_per_sample;
  std::uint64_t last = 0, last_voiced = 0;
  for (auto it = window_.rbegin(); it != window_.rend() && last * ms_per_sample < kTailLastPartMs; ++it) {
    last += it->first;
    last_voiced += it->second;
  }
  a.last_ms = static_cast<double>(last) * ms_per_sample;
  a.last_voiced_ms = static_cast<double>(last_voiced) * ms_per_sample;
  return a;
}

std::uint32_t decide_release_tail(const TailAnalysis& a) {
  const double values[] = {a.span_ms, a.window_ms, a.voiced_ms, a.last_ms, a.last_voiced_ms};
  const bool consistent = std::ranges::all_of(values, [](double v) { return std::isfinite(v) && v >= 0; }) &&
                          a.window_ms >= std::min(a.span_ms, 100.0) - 0.5 && a.voiced_ms <= a.window_ms + 0.5;
  if (!consistent) return a.configured_ms;
  if (a.voiced_ms < 15.0) return 0;
  if (a.last_ms >= 19.5 && a.last_voiced_ms < 3.0) return std::min<std::uint32_t>(a.configured_ms, 100);
  return a.configured_ms;
}

}  // namespace zuvo::hub::dictation::take
