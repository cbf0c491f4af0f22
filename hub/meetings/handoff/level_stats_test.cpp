#include "hub/meetings/handoff/level_stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::hub::meetings::handoff {
namespace {

std::vector<std::int16_t> constant(std::int16_t value, std::size_t frames) { return std::vector<std::int16_t>(frames, value); }

TEST(LevelStatsTest, TracksLoudAndNonZeroSamplesByTheirEnd) {
  LevelStats stats;
  level_accumulate(stats, constant(58, 100));  // not above -55 dBFS
  EXPECT_EQ(stats.last_loud_end, 0u);
  EXPECT_EQ(stats.last_nonzero_end, 100u);
  level_accumulate(stats, std::vector<std::int16_t>{0, -59, 0});
  EXPECT_EQ(stats.last_loud_end, 102u);
  EXPECT_EQ(stats.last_nonzero_end, 102u);
  EXPECT_EQ(stats.peak, 59);
  EXPECT_EQ(stats.frames, 103u);
}

TEST(LevelStatsTest, TheLoudRunStartsOverAfterMoreThanTwentyFourQuietBlocks) {
  struct Case {
    std::size_t quiet_blocks;
    std::uint64_t run_after;
  };
  for (const Case c : {Case{24, 3}, Case{25, 1}}) {
    LevelStats stats;
    level_accumulate(stats, constant(1000, 2 * kLevelBlockFrames));
    level_accumulate(stats, constant(0, c.quiet_blocks * kLevelBlockFrames));
    level_accumulate(stats, constant(1000, kLevelBlockFrames));
    EXPECT_EQ(stats.loud_run, c.run_after) << c.quiet_blocks;
    EXPECT_EQ(stats.speech_blocks, 3u);
  }
}

TEST(LevelStatsTest, SummaryNamesSilence) {
  LevelStats zero;
  level_accumulate(zero, constant(0, 20 * 16'000));
  EXPECT_EQ(level_summary_text(zero),
            "20.0 s, peak -inf dBFS, rms -inf dBFS, speech level in 0% of 20 ms frames; silent: no sample above "
            "-55 dBFS; digital zero for the last 20.0 s");

  LevelStats speech;
  level_accumulate(speech, constant(16'384, 16'000));
  level_accumulate(speech, constant(10, 21 * 16'000));
  EXPECT_EQ(level_summary_text(speech),
            "22.0 s, peak -6.0 dBFS, rms -19.4 dBFS, speech level in 5% of 20 ms frames; silent for the last 21.0 s");
}

}  // namespace
}  // namespace zuvo::hub::meetings::handoff
