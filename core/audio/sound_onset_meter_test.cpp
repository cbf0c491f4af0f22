#include "core/audio/sound_onset_meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::core::audio {
namespace {

TEST(SoundOnsetMeter, RateZeroGivesNoMeter) { EXPECT_FALSE(SoundOnsetMeter::create(0)); }

TEST(SoundOnsetMeter, ThresholdIsAboveThreeNinetyTwo) {
  auto meter = SoundOnsetMeter::create(16000);
  ASSERT_TRUE(meter);
  std::vector<std::int16_t> batch = {392, -392, 393, -393, -32768, 32767, 0};
  ASSERT_TRUE(meter->feed(batch));
  EXPECT_EQ(meter->total_samples(), 7u);
  EXPECT_EQ(meter->loud_samples(), 4u);
}

TEST(SoundOnsetMeter, HeardAtFortyMillisecondsAcrossBatches) {
  auto meter = SoundOnsetMeter::create(16000);
  ASSERT_TRUE(meter);
  // Loud samples need not be consecutive: interleave quiet ones, over uneven batches.
  std::vector<std::int16_t> batch;
  for (int i = 0; i < 213; ++i) batch.insert(batch.end(), {393, 10, -500});
  ASSERT_TRUE(meter->feed(batch));  // 426 loud
  ASSERT_TRUE(meter->feed(std::vector<std::int16_t>(213, -393)));  // 639 loud
  EXPECT_DOUBLE_EQ(meter->report().loud_ms, 39.9375);
  EXPECT_FALSE(sound_heard(meter->report()));
  ASSERT_TRUE(meter->feed(std::vector<std::int16_t>{0, 393}));
  EXPECT_DOUBLE_EQ(meter->report().loud_ms, 40.0);
  EXPECT_DOUBLE_EQ(meter->report().held_ms, 40.0);
  EXPECT_TRUE(sound_heard(meter->report()));
}

TEST(SoundOnsetMeter, SilenceStaysAtZero) {
  auto meter = SoundOnsetMeter::create(16000);
  ASSERT_TRUE(meter);
  std::vector<std::int16_t> quiet(16000, 0);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(meter->feed(quiet));
  EXPECT_EQ(meter->report().loud_ms, 0.0);
  EXPECT_FALSE(sound_heard(meter->report()));
}

TEST(SoundOnsetMeter, OtherRatesScaleTheMeasure) {
  auto meter = SoundOnsetMeter::create(8000);
  ASSERT_TRUE(meter);
  ASSERT_TRUE(meter->feed(std::vector<std::int16_t>(320, 1000)));
  EXPECT_DOUBLE_EQ(meter->report().loud_ms, 40.0);
}

}  // namespace
}  // namespace zuvo::core::audio
