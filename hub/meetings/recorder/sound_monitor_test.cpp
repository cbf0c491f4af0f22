#include "hub/meetings/recorder/sound_monitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::hub::meetings::recorder {
namespace {

void feed(LevelStats& stats, std::int16_t value, double seconds) {
  level_accumulate(stats, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 16'000), value));
}

TEST(SoundMonitorTest, DigitalZeroGoesSilentOnceAndASecondOfSoundBringsItBack) {
  SoundMonitor monitor;
  LevelStats stats;
  feed(stats, 1000, 1);
  feed(stats, 0, 19.9);
  EXPECT_EQ(sound_monitor_check(monitor, stats), SoundChange::none);
  feed(stats, 0, 0.1);
  EXPECT_EQ(sound_monitor_check(monitor, stats), SoundChange::became_silent);
  EXPECT_EQ(sound_monitor_text(monitor, stats), "only digital zero for the last 20.0 s");
  EXPECT_EQ(sound_monitor_check(monitor, stats), SoundChange::none);
  feed(stats, 1000, 0.98);  // 49 loud blocks
  EXPECT_EQ(sound_monitor_check(monitor, stats), SoundChange::none);
  feed(stats, 1000, 0.02);
  EXPECT_EQ(sound_monitor_check(monitor, stats), SoundChange::sound_back);
  EXPECT_FALSE(monitor.silent);
}

TEST(SoundMonitorTest, AQuietRoomGoesSilentAfterTwentySecondsOfMeasuredAudio) {
  SoundMonitor monitor;
  LevelStats stats;
  feed(stats, 40, 20);  // never above -55 dBFS, never zero
  EXPECT_EQ(sound_monitor_check(monitor, stats), SoundChange::became_silent);
  EXPECT_EQ(sound_monitor_text(monitor, stats), "no sample above -55 dBFS in the 20.0 s since the microphone opened");
}

TEST(SoundMonitorTest, ARebaseClearsSilenceOnlyWhenTheTestNoLongerHolds) {
  SoundMonitor monitor;
  LevelStats stats;
  feed(stats, 40, 20);
  ASSERT_EQ(sound_monitor_check(monitor, stats), SoundChange::became_silent);
  EXPECT_TRUE(sound_monitor_rebase(monitor, stats));  // nothing measured since the new baseline
  EXPECT_FALSE(monitor.silent);

  SoundMonitor zeros;
  LevelStats zero_stats;
  feed(zero_stats, 0, 21);
  ASSERT_EQ(sound_monitor_check(zeros, zero_stats), SoundChange::became_silent);
  EXPECT_FALSE(sound_monitor_rebase(zeros, zero_stats));  // the last non-zero sample is still 20 s back
  EXPECT_TRUE(zeros.silent);
}

}  // namespace
}  // namespace zuvo::hub::meetings::recorder
