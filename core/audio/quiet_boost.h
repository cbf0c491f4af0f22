#pragma once
// Raises a quiet microphone: measures every 10 ms block of 16 kHz 16-bit audio, tracks the noise
// floor and the speech level, and steers a gain (0..36 dB) so speech nears -24 dBFS without
// lifting the floor above -48 dBFS; boosted peaks pass a soft knee. Not thread-safe: one audio
// path's thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zuvo::core::audio {

class QuietBoost {
 public:
  static constexpr std::uint32_t kBlockSamples = 160;
  static constexpr std::uint32_t kWindowBlocks = 200;
  static constexpr std::size_t kSpeechLevels = 100;
  static constexpr float kMaxGainDb = 36.0f;

  // Boosts the samples in place; block boundaries carry over between calls.
  void apply(std::span<std::int16_t> samples);
  // The 90th-percentile level of the recent speech blocks; absent below 5 of them.
  std::optional<float> speech_level_p90() const;

  float gain_db() const { return gain_db_; }
  std::uint32_t speech_blocks() const { return speech_blocks_; }
  std::uint32_t over_cap_blocks() const { return over_cap_blocks_; }
  float noise_floor_db() const { return noise_floor_db_; }

 private:
  friend QuietBoost gain_window_new(float initial_gain_db);
  QuietBoost() = default;
  void end_block();

  float gain_db_ = 0.0f;
  double block_energy_ = 0.0;
  std::uint64_t block_samples_ = 0;
  float window_min_db_ = 0.0f;
  float noise_floor_db_ = 0.0f;
  std::uint32_t window_blocks_ = 0;
  std::uint32_t speech_blocks_ = 0;
  std::uint32_t over_cap_blocks_ = 0;
  std::array<float, kSpeechLevels> speech_levels_{};  // ring, oldest at levels_head_ when full
  std::size_t levels_head_ = 0;
  std::size_t levels_count_ = 0;
};

// Starts at the initial gain clamped to 0..36 dB, or 0 when it is not finite.
QuietBoost gain_window_new(float initial_gain_db);

// 20 * log10(max(rms, 0.001) / 32768) for a block's sum of squares over 160 samples.
float block_level_db(double block_energy);

}  // namespace zuvo::core::audio
