#include "core/meetings/recording/loopback_mix/loopback_mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zuvo::core::meetings::recording {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

void append_le(std::vector<std::byte>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xff));
}

// Interleaved frames as a device delivers them, little-endian.
std::vector<std::byte> float_packet(const std::vector<float>& samples) {
  std::vector<std::byte> out;
  for (float s : samples) append_le(out, std::bit_cast<std::uint32_t>(s), 4);
  return out;
}

std::vector<std::byte> int16_packet(const std::vector<std::int16_t>& samples) {
  std::vector<std::byte> out;
  for (std::int16_t s : samples) append_le(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

LoopbackMixer mixer(std::uint64_t channels, std::uint64_t rate, std::uint32_t bits) {
  auto m = loopback_mixer_for_format(channels, rate, bits);
  EXPECT_TRUE(m);
  return m.value_or(LoopbackMixer{});
}

std::vector<std::int16_t> mix_all(LoopbackMixer& m, const std::vector<std::byte>& packet,
                                  std::size_t capacity = 54400) {
  std::vector<std::int16_t> out(capacity);
  out.resize(loopback_mix(m, packet, out));
  return out;
}

TEST(LoopbackMixerFormat, OnlyFloat32AndInt16WithChannelsAndRateAreCaptured) {
  struct Case {
    std::uint64_t channels, rate;
    std::uint32_t bits;
    std::optional<LoopbackSampleKind> kind;
  };
  const Case cases[] = {
      {2, 48000, 32, LoopbackSampleKind::float32},
      {1, 44100, 16, LoopbackSampleKind::int16},
      {8, 8000, 32, LoopbackSampleKind::float32},
      {2, 48000, 24, std::nullopt},
      {2, 48000, 8, std::nullopt},
      {0, 48000, 32, std::nullopt},
      {2, 0, 16, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.channels << " ch " << c.rate << " Hz " << c.bits << " bit");
    auto m = loopback_mixer_for_format(c.channels, c.rate, c.bits);
    ASSERT_EQ(m.has_value(), c.kind.has_value());
    if (!m) continue;
    EXPECT_EQ(m->sample_kind, *c.kind);
    EXPECT_EQ(m->channels, c.channels);
    EXPECT_EQ(m->input_rate, c.rate);
    EXPECT_EQ(m->phase, 0u);
    EXPECT_EQ(m->count, 0u);
  }
}

TEST(LoopbackMixer, At48kEachOutputIsTheMeanOfThreeFrames) {
  std::vector<float> samples;
  for (int i = 0; i < 480; ++i) {
    samples.push_back(static_cast<float>(std::sin(i * 0.05) * 0.6));  // left
    samples.push_back(static_cast<float>(std::cos(i * 0.07) * 0.3));  // right
  }
  auto m = mixer(2, 48000, 32);
  auto out = mix_all(m, float_packet(samples));
  ASSERT_EQ(out.size(), 160u);
  for (std::size_t k = 0; k < out.size(); ++k) {
    double total = 0;
    for (std::size_t f = 3 * k; f < 3 * k + 3; ++f) {
      total += (samples[2 * f] * 32767.0 + samples[2 * f + 1] * 32767.0) / 2;
    }
    EXPECT_EQ(out[k], static_cast<std::int16_t>(std::round(total / 3))) << k;
  }
}

TEST(LoopbackMixer, FullScaleRoundingAndClamping) {
  // At 16 kHz each frame gives one output sample, so the value path shows alone.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto f = mixer(2, 16000, 32);
  EXPECT_THAT(mix_all(f, float_packet({1.0f, 1.0f, -1.0f, -1.0f, 2.0f, 2.0f, -2.0f, -2.0f, 1.0f,
                                       -1.0f, nan, 0.5f, inf, -inf, -inf, -inf})),
              ElementsAre(32767, -32767, 32767, -32768, 0, 0, 0, -32768));

  auto i = mixer(1, 16000, 16);
  EXPECT_THAT(mix_all(i, int16_packet({-32768, 32767, 0, -1})), ElementsAre(-32768, 32767, 0, -1));

  // Halves round away from zero: means of 0.5 and -0.5, and of 2.5 and -2.5.
  auto h = mixer(2, 16000, 16);
  EXPECT_THAT(mix_all(h, int16_packet({0, 1, 0, -1, 2, 3, -2, -3})), ElementsAre(1, -1, 3, -3));
}

TEST(LoopbackMixer, PacketBoundariesDoNotChangeTheOutput) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 44100 / 2; ++i) {  // half a second of stereo
    samples.push_back(static_cast<std::int16_t>(std::sin(i * 0.031) * 20000));
    samples.push_back(static_cast<std::int16_t>(std::sin(i * 0.017) * 9000 + i % 7));
  }
  const auto whole = int16_packet(samples);
  auto one = mixer(2, 44100, 16);
  const auto expected = mix_all(one, whole);
  EXPECT_EQ(expected.size(), samples.size() / 2 * 16000 / 44100);

  auto split = mixer(2, 44100, 16);
  std::vector<std::int16_t> got;
  const std::size_t frame_bytes = 4;
  const std::size_t sizes[] = {1, 7, 441, 3, 1023, 97, 13};
  std::size_t at = 0;
  for (std::size_t n = 0; at < whole.size(); ++n) {
    std::size_t bytes = std::min(sizes[n % std::size(sizes)] * frame_bytes, whole.size() - at);
    auto part =
        mix_all(split, std::vector<std::byte>(whole.begin() + at, whole.begin() + at + bytes));
    got.insert(got.end(), part.begin(), part.end());
    at += bytes;
  }
  EXPECT_EQ(got, expected);
}

TEST(LoopbackMixer, At8kEachInputGivesThePreviousValueThenTheHalfway) {
  auto m = mixer(1, 8000, 16);
  EXPECT_THAT(mix_all(m, int16_packet({100, 300, -100})), ElementsAre(0, 50, 100, 200, 300, 100));
  // The next packet carries on from -100.
  EXPECT_THAT(mix_all(m, int16_packet({-300})), ElementsAre(-100, -200));
}

TEST(LoopbackMixer, TrailingPartialFrameIsIgnored) {
  auto m = mixer(2, 16000, 16);
  auto packet = int16_packet({1000, 3000, 5000});  // one and a half frames
  EXPECT_THAT(mix_all(m, packet), ElementsAre(2000));
  EXPECT_TRUE(mix_all(m, std::vector<std::byte>(packet.begin(), packet.begin() + 3)).empty());
}

TEST(LoopbackMixer, AFullOutputBufferLeavesTheRestOfThePacketUnconverted) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 30; ++i) samples.push_back(static_cast<std::int16_t>(i * 100));
  auto whole = mixer(1, 48000, 16);
  const auto expected = mix_all(whole, int16_packet(samples));
  ASSERT_EQ(expected.size(), 10u);

  // Four outputs use the first twelve frames; the rest, fed again, continues exactly.
  auto m = mixer(1, 48000, 16);
  auto first = mix_all(m, int16_packet(samples), 4);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(m.count, 0u);
  EXPECT_EQ(m.phase, 0u);
  auto rest = mix_all(m, int16_packet({samples.begin() + 12, samples.end()}));
  first.insert(first.end(), rest.begin(), rest.end());
  EXPECT_EQ(first, expected);

  // Upsampling stops at the buffer's end too.
  auto up = mixer(1, 8000, 16);
  EXPECT_EQ(mix_all(up, int16_packet({1, 2, 3, 4}), 3).size(), 3u);
}

TEST(LoopbackMixer, SilenceRunsThroughTheConverter) {
  auto m = mixer(2, 48000, 32);
  std::vector<std::int16_t> out(2000, 7);
  EXPECT_EQ(loopback_silence(m, 4800, out), 1600u);
  EXPECT_THAT(std::span(out).first(1600), Each(0));
  EXPECT_EQ(out[1600], 7);

  // Capped by the buffer.
  std::vector<std::int16_t> small(10);
  EXPECT_EQ(loopback_silence(m, 4800, small), 10u);

  // Silence is a real input: the interpolator ramps from it to the next value.
  auto up = mixer(1, 8000, 16);
  std::vector<std::int16_t> two(2);
  EXPECT_EQ(loopback_silence(up, 1, two), 2u);
  EXPECT_THAT(mix_all(up, int16_packet({400})), ElementsAre(0, 200));
}

}  // namespace
}  // namespace zuvo::core::meetings::recording
