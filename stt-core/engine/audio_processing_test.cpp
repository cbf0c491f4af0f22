#include "stt-core/engine/audio_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "testing/audio_samples.h"

namespace zuvo::stt_core::engine {
namespace {

using Samples = std::vector<std::int16_t>;

Samples constant(std::size_t count, std::int16_t value) { return Samples(count, value); }

int peak(const Samples& s) {
  int p = 0;
  for (const auto v : s) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

TEST(SpeechEnergyTest, ThresholdAndWindows) {
  Samples late = constant(3200, 0);
  late.insert(late.end(), 1600, 132);
  const struct {
    const char* name;
    Samples samples;
    std::uint32_t rate;
    bool speech;
  } cases[] = {
      {"empty", {}, 16000, false},
      {"just above 0.004", constant(3200, 132), 16000, true},
      {"just below 0.004", constant(3200, 131), 16000, false},
      {"third window reaches it", late, 16000, true},
      {"rate under 10 Hz uses one-sample windows", Samples{0, 0, 200}, 5, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speech_energy_test(c.samples, c.rate), c.speech) << c.name;
  }
}

TEST(PreprocessAudio, ResamplesTo16kByCount) {
  const auto tone = zuvo::testing::sine_samples(440, 1000, 48000, 0.3);
  ASSERT_EQ(tone.size(), 48000u);
  EXPECT_EQ(preprocess_audio(tone, 48000).size(), 16000u);
  EXPECT_EQ(preprocess_audio(zuvo::testing::sine_samples(440, 1000, 22050, 0.3), 22050).size(),
            16000u);
  EXPECT_EQ(preprocess_audio(zuvo::testing::sine_samples(440, 1000, 8000, 0.3), 8000).size(),
            16000u);
  EXPECT_TRUE(preprocess_audio({}, 44100).empty());
}

TEST(PreprocessAudio, KeepsATonesFrequency) {
  // A 1 kHz tone at 48 kHz crosses zero 2000 times a second; after resampling it still does.
  const auto out = preprocess_audio(zuvo::testing::sine_samples(1000, 1000, 48000, 0.3), 48000);
  int crossings = 0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    if ((out[i - 1] < 0) != (out[i] < 0)) ++crossings;
  }
  EXPECT_NEAR(crossings, 2000, 4);
}

TEST(PreprocessAudio, NormalisesTowardMinus23WithinThePeakCeiling) {
  // A quiet tone comes up to -23 LUFS; its peak stays under the ceiling.
  const auto quiet = zuvo::testing::sine_samples(440, 3000, 16000, 0.01);
  const auto raised = preprocess_audio(quiet, 16000);
  const auto loudness = integrated_loudness(raised, 16000);
  ASSERT_TRUE(loudness.has_value());
  EXPECT_NEAR(*loudness, -23.0, 0.2);
  // A loud tone is brought down.
  const auto loud = zuvo::testing::sine_samples(440, 3000, 16000, 0.9);
  EXPECT_NEAR(*integrated_loudness(preprocess_audio(loud, 16000), 16000), -23.0, 0.2);
  // Sparse clicks: reaching -23 would clip them, so the ceiling wins.
  Samples clicks = constant(48000, 0);
  for (std::size_t i = 0; i < clicks.size(); i += 4000) clicks[i] = 8000;
  const auto held = preprocess_audio(clicks, 16000);
  EXPECT_LE(peak(held), static_cast<int>(std::lround(0.8912509381337456 * 32768)));
  EXPECT_GT(peak(held), 8000);
}

TEST(PreprocessAudio, UnmeasurableAudioKeepsItsLevel) {
  const auto silence = constant(16000, 0);
  EXPECT_EQ(preprocess_audio(silence, 16000), silence);
  const auto short_tone = zuvo::testing::sine_samples(440, 200, 16000, 0.2);  // under one block
  EXPECT_EQ(preprocess_audio(short_tone, 16000), short_tone);
}

TEST(AutoGain, OnlyRaisesAndByAtMostTheLimit) {
  const auto loud = zuvo::testing::sine_samples(440, 2000, 44100, 0.8);
  EXPECT_EQ(auto_gain(loud, 44100, 18.0), loud);
  const auto quiet = zuvo::testing::sine_samples(440, 2000, 16000, 0.001);
  const auto raised = auto_gain(quiet, 16000, 18.0);
  ASSERT_EQ(raised.size(), quiet.size());
  // 18 dB is a factor of about 7.94: far short of -23 for this tone.
  EXPECT_NEAR(static_cast<double>(peak(raised)) / peak(quiet), std::pow(10.0, 18.0 / 20), 0.3);
  EXPECT_EQ(auto_gain(quiet, 16000, 0.0), quiet);
  EXPECT_EQ(auto_gain(constant(100, 0), 16000, 18.0), constant(100, 0));
}

}  // namespace
}  // namespace zuvo::stt_core::engine
