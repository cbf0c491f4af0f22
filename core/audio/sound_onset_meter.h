#pragma once
// Counts loud samples of a take's microphone audio so the take can tell when real sound has
// arrived. Not thread-safe: one take's audio thread.

#include <cstdint>
#include <optional>
#include <span>

namespace zuvo::core::audio {

// Magnitudes above this (about -38.4 dBFS) are loud; -32768 counts as 32768.
inline constexpr std::uint32_t kOnsetThreshold = 392;

struct OnsetReport {
  double loud_ms = 0;
  double held_ms = 0;  // equal to loud_ms
};

class SoundOnsetMeter {
 public:
  // Absent for a rate of 0.
  static std::optional<SoundOnsetMeter> create(std::uint32_t rate);

  // Counts a batch; false (and nothing counted) when a counter would overflow.
  bool feed(std::span<const std::int16_t> samples);
  OnsetReport report() const;

  std::uint32_t rate() const { return rate_; }
  std::uint64_t total_samples() const { return total_samples_; }
  std::uint64_t loud_samples() const { return loud_samples_; }

 private:
  explicit SoundOnsetMeter(std::uint32_t rate) : rate_(rate) {}

  std::uint32_t rate_;
  std::uint64_t total_samples_ = 0;
  std::uint64_t loud_samples_ = 0;
};

// The take's decision: both measures finite and at least 40 ms.
bool sound_heard(const OnsetReport& report);

}  // namespace zuvo::core::audio
