#pragma once
// Running level statistics of a track's accepted audio, for the microphone sound check and the
// level line written when a recording stops. Sample indices count from the first measured frame;
// "end" values are the frames measured up to and including that sample (0: none yet). Pure values.

#include <cstdint>
#include <span>
#include <string>

namespace zuvo::hub::meetings::handoff {

inline constexpr std::int32_t kLoudSample = 58;        // above this: over -55 dBFS
inline constexpr std::uint32_t kLevelBlockFrames = 320;  // 20 ms
inline constexpr std::uint32_t kQuietBlocksKeepRun = 24;
inline constexpr double kSpeechBlockRms = 0.01;

struct LevelStats {
  std::uint64_t frames = 0;
  std::int32_t peak = 0;  // largest absolute sample
  std::uint64_t last_loud_end = 0;
  std::uint64_t last_nonzero_end = 0;
  double sum_squares = 0;  // of samples / 32768
  std::uint64_t blocks = 0;
  std::uint64_t speech_blocks = 0;  // blocks whose RMS is at least 0.01
  std::uint64_t loud_run = 0;       // loud blocks since the run last started over
  // The block being measured and the quiet blocks in a row.
  std::uint32_t block_fill = 0;
  double block_squares = 0;
  bool block_loud = false;
  std::uint32_t quiet_blocks = 0;

  friend bool operator==(const LevelStats&, const LevelStats&) = default;
};

// Adds a chunk of samples to the statistics.
void level_accumulate(LevelStats& stats, std::span<const std::int16_t> samples);

// "{:.1} s, peak {:.1} dBFS, rms {:.1} dBFS, speech level in {}% of 20 ms frames", then the
// silence notes ("; silent: no sample above -55 dBFS", "; silent for the last {:.1} s",
// "; digital zero for the last {:.1} s").
std::string level_summary_text(const LevelStats& stats);

}  // namespace zuvo::hub::meetings::handoff
