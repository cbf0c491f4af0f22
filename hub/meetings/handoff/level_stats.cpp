#include "hub/meetings/handoff/level_stats.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace zuvo::hub::meetings::handoff {
namespace {

constexpr std::uint64_t kFramesPerSecond = 16'000;
constexpr std::uint64_t kSilentAfterFrames = 20 * kFramesPerSecond;

double seconds(std::uint64_t frames) { return static_cast<double>(frames) / static_cast<double>(kFramesPerSecond); }

double dbfs(double linear) { return 20.0 * std::log10(linear); }

void close_block(LevelStats& s) {
  ++s.blocks;
  const double rms = std::sqrt(s.block_squares / kLevelBlockFrames);
  if (rms >= kSpeechBlockRms) ++s.speech_blocks;
  if (s.block_loud) {
    ++s.loud_run;
    s.quiet_blocks = 0;
  } else if (++s.quiet_blocks > kQuietBlocksKeepRun) {
    s.loud_run = 0;
  }
  s.block_fill = 0;
  s.block_squares = 0;
  s.block_loud = false;
}

}  // namespace

void level_accumulate(LevelStats& s, std::span<const std::int16_t> samples) {
  for (const std::int16_t sample : samples) {
    const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(sample));
    ++s.frames;
    if (magnitude > s.peak) s.peak = magnitude;
    if (magnitude > kLoudSample) {
      s.last_loud_end = s.frames;
      s.block_loud = true;
    }
    if (magnitude != 0) s.last_nonzero_end = s.frames;
    const double x = static_cast<double>(sample) / 32768.0;
    s.sum_squares += x * x;
    s.block_squares += x * x;
    if (++s.block_fill == kLevelBlockFrames) close_block(s);
  }
}

std::string level_summary_text(const LevelStats& s) {
  const double peak = dbfs(static_cast<double>(s.peak) / 32768.0);
  const double rms = s.frames == 0 ? dbfs(0) : dbfs(std::sqrt(s.sum_squares / static_cast<double>(s.frames)));
  const std::uint64_t speech_percent =
      s.blocks == 0 ? 0 : static_cast<std::uint64_t>(std::llround(100.0 * s.speech_blocks / s.blocks));
  std::string text = fmt::format("{:.1f} s, peak {:.1f} dBFS, rms {:.1f} dBFS, speech level in {}% of 20 ms frames",
                                 seconds(s.frames), peak, rms, speech_percent);
  if (s.last_loud_end == 0) {
    text += "; silent: no sample above -55 dBFS";
  } else if (s.frames - s.last_loud_end >= kSilentAfterFrames) {
    text += fmt::format("; silent for the last {:.1f} s", seconds(s.frames - s.last_loud_end));
  }
  if (s.frames - s.last_nonzero_end >= kSilentAfterFrames) {
    text += fmt::format("; digital zero for the last {:.1f} s", seconds(s.frames - s.last_nonzero_end));
  }
  return text;
}

}  // namespace zuvo::hub::meetings::handoff
