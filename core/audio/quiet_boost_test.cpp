#include "core/audio/quiet_boost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace zuvo::core::audio {
namespace {

using Samples = std::vector<std::int16_t>;

// One 160-sample block of constant magnitude (alternating sign), so its level is exact.
Samples block_of(std::int16_t magnitude) {
  Samples b(QuietBoost::kBlockSamples);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 2 ? magnitude : static_cast<std::int16_t>(-magnitude);
  return b;
}

// Level of block_of(m) in dBFS.
float level_of(std::int16_t m) { return 20.0f * std::log10(static_cast<float>(m) / 32768.0f); }

TEST(QuietBoost, InitialGainIsClamped) {
  struct Case {
    float initial, expected;
  };
  for (auto c : {Case{50, 36}, Case{-3, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                 Case{std::numeric_limits<float>::infinity(), 0}, Case{12.5f, 12.5f}}) {
    EXPECT_EQ(gain_window_new(c.initial).gain_db(), c.expected) << c.initial;
  }
}

TEST(QuietBoost, KneeAtFullGain) {
  auto boost = gain_window_new(50);
  // Fewer than a block, so the gain is still 36 dB for every sample.
  Samples s = {10, 400, 500, 1000, -10, -400, -500, -1000, 30000, -32768, 0};
  boost.apply(s);
  EXPECT_EQ(s, (Samples{631, 25238, 31219, 32767, -631, -25238, -31219, -32767, 32767, -32767, 0}));
}

TEST(QuietBoost, ZeroGainLeavesSamplesButStillMeasures) {
  auto boost = gain_window_new(0);
  Samples quiet = block_of(10);
  Samples input;
  for (int i = 0; i < 3; ++i) input.insert(input.end(), quiet.begin(), quiet.end());
  Samples loud = block_of(3000);  // 38.8 dB above the floor: speech
  for (int i = 0; i < 2; ++i) input.insert(input.end(), loud.begin(), loud.end());
  Samples copy = input;
  boost.apply(input);
  EXPECT_EQ(input, copy);
  EXPECT_EQ(boost.speech_blocks(), 2u);
  EXPECT_FALSE(boost.speech_level_p90());
}

TEST(QuietBoost, SilenceIsNeverSpeech) {
  EXPECT_NEAR(block_level_db(0.0), -150.3, 0.05);
  auto boost = gain_window_new(10);
  Samples silence(16000, 0);
  boost.apply(silence);
  EXPECT_EQ(boost.speech_blocks(), 0u);
  EXPECT_EQ(silence, Samples(16000, 0));
}

TEST(QuietBoost, FirstBlockIsNeverSpeech) {
  auto boost = gain_window_new(0);
  Samples loud = block_of(3000);
  boost.apply(loud);
  EXPECT_EQ(boost.speech_blocks(), 0u);
  Samples again = block_of(3000);
  boost.apply(again);
  EXPECT_EQ(boost.speech_blocks(), 0u);  // not 12 dB above itself
}

TEST(QuietBoost, LoudBlockDropsGainAtOnce) {
  auto boost = gain_window_new(6);
  // A block at about -10 dBFS: rms 10362. The gain is in force for the whole block.
  Samples b = block_of(10362);
  boost.apply(b);
  EXPECT_EQ(boost.gain_db(), 0.0f);
  EXPECT_EQ(b[0], -20675);  // 10362 * 10^(6/20) = 20674.6, under the knee
}

// Quiet speech over a quieter floor: the gain climbs 0.6 dB per speech block from the fifth,
// towards -24 - level, capped by the floor rule and by 36 dB.
class QuietBoostClimb : public ::testing::Test {
 protected:
  QuietBoost boost = gain_window_new(0);

  void feed(std::int16_t magnitude, int blocks) {
    for (int i = 0; i < blocks; ++i) {
      Samples b = block_of(magnitude);
      boost.apply(b);
    }
  }
};

TEST_F(QuietBoostClimb, FewerThanFiveSpeechBlocksNeverRaise) {
  feed(5, 2);     // floor about -76 dBFS
  feed(200, 4);   // speech at about -44 dBFS
  EXPECT_EQ(boost.speech_blocks(), 4u);
  EXPECT_EQ(boost.gain_db(), 0.0f);
  feed(200, 1);
  EXPECT_FLOAT_EQ(boost.gain_db(), 0.6f);
}

TEST_F(QuietBoostClimb, ClimbsToTargetThenHolds) {
  feed(5, 2);
  feed(200, 60);
  // Need is -24 - (-44.27) = 20.27 dB; the floor allows -48 + 76.3; 0.6 per block from block 5.
  const float target = -24.0f - level_of(200);
  EXPECT_NEAR(boost.gain_db(), target, 1e-3);
  EXPECT_EQ(boost.over_cap_blocks(), 0u);
}

TEST_F(QuietBoostClimb, FloorLimitsTheGain) {
  feed(60, 2);   // floor about -54.7 dBFS: at most 6.7 dB
  feed(400, 40); // speech about -38.3 dBFS wants 14.3 dB
  EXPECT_NEAR(boost.gain_db(), -48.0f - level_of(60), 1e-3);
}

TEST_F(QuietBoostClimb, VeryQuietSpeechCountsOverCap) {
  feed(1, 2);   // floor about -90 dBFS
  feed(20, 100);  // speech about -64 dBFS: needs 40 dB
  EXPECT_NEAR(boost.gain_db(), 36.0f, 1e-4);
  EXPECT_EQ(boost.over_cap_blocks(), 100u - 4u);
}

TEST_F(QuietBoostClimb, BlocksCarryAcrossOddCalls) {
  Samples all;
  for (int i = 0; i < 2; ++i) {
    Samples b = block_of(5);
    all.insert(all.end(), b.begin(), b.end());
  }
  for (int i = 0; i < 30; ++i) {
    Samples b = block_of(200);
    all.insert(all.end(), b.begin(), b.end());
  }
  Samples whole = all;
  feed(5, 2);
  feed(200, 30);
  auto split = gain_window_new(0);
  for (std::size_t at = 0; at < all.size();) {
    std::size_t n = std::min<std::size_t>(97, all.size() - at);
    split.apply(std::span(all).subspan(at, n));
    at += n;
  }
  EXPECT_EQ(split.gain_db(), boost.gain_db());
  EXPECT_EQ(split.speech_blocks(), boost.speech_blocks());
  EXPECT_GT(split.gain_db(), 0.0f);
}

TEST(QuietBoost, Percentile) {
  auto boost = gain_window_new(0);
  Samples floor = block_of(1);
  boost.apply(floor);
  boost.apply(floor);
  // Five speech blocks of rising level: the 90th percentile is the fourth (index 3).
  std::vector<std::int16_t> levels = {100, 400, 200, 800, 300};
  for (auto m : levels) {
    Samples b = block_of(m);
    boost.apply(b);
  }
  ASSERT_TRUE(boost.speech_level_p90());
  EXPECT_FLOAT_EQ(*boost.speech_level_p90(), level_of(400));
}

TEST(QuietBoost, RingKeepsTheLastHundredLevels) {
  auto boost = gain_window_new(0);
  Samples floor = block_of(1);
  boost.apply(floor);
  for (int i = 0; i < 100; ++i) {
    Samples b = block_of(4000);  // -18 dBFS: never raises, and the headroom rule holds 0 dB
    boost.apply(b);
  }
  for (int i = 0; i < 100; ++i) {
    Samples b = block_of(50);
    boost.apply(b);
  }
  EXPECT_EQ(boost.speech_blocks(), 200u);
  EXPECT_FLOAT_EQ(*boost.speech_level_p90(), level_of(50));
}

}  // namespace
}  // namespace zuvo::core::audio
