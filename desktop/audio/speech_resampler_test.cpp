#include "desktop/audio/speech_resampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace zuvo::desktop::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_le(Bytes& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Encodes one sample of `kind` from a value in -1..+1 (integers truncated towards zero).
void put_sample(Bytes& b, SourceSampleKind kind, double x) {
  switch (kind) {
    case SourceSampleKind::u8: put_le(b, static_cast<std::uint8_t>(128 + x * 127), 1); break;
    case SourceSampleKind::i16: put_le(b, static_cast<std::uint16_t>(std::int16_t(x * 32767)), 2); break;
    case SourceSampleKind::i24: put_le(b, static_cast<std::uint32_t>(std::int32_t(x * 8388607)), 3); break;
    case SourceSampleKind::i32: put_le(b, static_cast<std::uint32_t>(std::int32_t(x * 2147483647.0)), 4); break;
    case SourceSampleKind::f32: put_le(b, std::bit_cast<std::uint32_t>(static_cast<float>(x)), 4); break;
    case SourceSampleKind::f64: put_le(b, std::bit_cast<std::uint64_t>(x), 8); break;
  }
}

Bytes f32_frames(std::initializer_list<float> samples) {
  Bytes b;
  for (float s : samples) put_le(b, std::bit_cast<std::uint32_t>(s), 4);
  return b;
}

SpeechResampler make(std::uint32_t rate, std::uint16_t channels, SourceSampleKind kind,
                     bool pick = false, std::uint16_t channel = 0) {
  auto r = resample_to_16k({rate, channels, kind}, pick, channel);
  EXPECT_TRUE(r.has_value()) << rate;
  return std::move(*r);
}

TEST(SpeechResamplerPlan, ChunkPlansForCommonRates) {
  struct Case {
    std::uint32_t rate, k, n;
  };
  for (auto c : {Case{48000, 480, 160}, Case{44100, 882, 320}, Case{32000, 320, 160},
                 Case{24000, 240, 160}, Case{22050, 882, 640}, Case{12000, 162, 216},
                 Case{11025, 882, 1280}, Case{8000, 160, 320}, Case{96000, 960, 160},
                 Case{192000, 1920, 160}, Case{16000, 1, 1}}) {
    auto plan = plan_chunks(c.rate);
    ASSERT_TRUE(plan) << c.rate;
    EXPECT_EQ(plan->input_chunk, c.k) << c.rate;
    EXPECT_EQ(plan->output_chunk, c.n) << c.rate;
  }
}

TEST(SpeechResamplerCreate, RefusalsInOrder) {
  struct Case {
    SourceFormat format;
    bool pick;
    std::uint16_t channel;
    ResampleFailure failure;
  };
  using K = SourceSampleKind;
  using F = ResampleFailure;
  for (auto c : {Case{{47999, 2, K::f32}, false, 0, F::rate_unsupported},
                 Case{{7999, 1, K::i16}, false, 0, F::rate_unsupported},
                 Case{{384001, 1, K::i16}, false, 0, F::rate_unsupported},
                 Case{{7999, 0, K::i16}, true, 5, F::rate_unsupported},
                 Case{{48000, 0, K::i16}, true, 5, F::channels_unsupported},
                 Case{{48000, 65, K::i16}, false, 0, F::channels_unsupported},
                 Case{{48000, 2, K::i16}, true, 2, F::channel_out_of_range}}) {
    auto r = resample_to_16k(c.format, c.pick, c.channel);
    ASSERT_FALSE(r.has_value()) << c.format.sample_rate;
    EXPECT_EQ(r.error(), c.failure) << resample_failure_name(r.error());
  }
  EXPECT_TRUE(resample_to_16k({8000, 64, K::u8}, true, 63));
  EXPECT_TRUE(resample_to_16k({384000, 1, K::f64}, false, 0));
}

// Pass-through decodes each kind exactly by its table.
TEST(SpeechResamplerDecode, EachKindAtSixteenKilohertz) {
  struct Case {
    SourceSampleKind kind;
    Bytes bytes;
    std::vector<std::int16_t> expected;
  };
  Bytes f64_big;
  put_le(f64_big, std::bit_cast<std::uint64_t>(0.25), 8);
  std::vector<Case> cases = {
      {SourceSampleKind::u8, {128, 0, 255, 192}, {0, -32768, 32512, 16384}},
      {SourceSampleKind::i16, {0x00, 0x80, 0xff, 0x7f, 0x34, 0x12}, {-32768, 32767, 0x1234}},
      // 0x800000 is -2^23 (-1.0); 0xfffffe is -2 -> -2/2^23 * 32768 = -0.0078 -> 0.
      {SourceSampleKind::i24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0xfe, 0xff, 0xff},
       {-32768, 16384, 0}},
      {SourceSampleKind::i32, {0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x01, 0x00}, {-16384, 1}},
      {SourceSampleKind::f32, f32_frames({0.5f, -0.25f, 1.0f / 65536}), {16384, -8192, 1}},
      {SourceSampleKind::f64, f64_big, {8192}},
  };
  for (const auto& c : cases) {
    auto r = make(16000, 1, c.kind);
    std::vector<std::int16_t> out;
    auto report = r.push_bytes(c.bytes, out);
    ASSERT_TRUE(report) << int(c.kind);
    EXPECT_EQ(out, c.expected) << int(c.kind);
  }
}

TEST(SpeechResamplerDecode, FullScaleFloatClampsUpwardOnly) {
  auto r = make(16000, 1, SourceSampleKind::f32);
  std::vector<std::int16_t> out;
  auto report = r.push_bytes(f32_frames({1.0f, -1.0f, 0.97f}), out);
  ASSERT_TRUE(report);
  EXPECT_EQ(out, (std::vector<std::int16_t>{32767, -32768, 31785}));
  EXPECT_EQ(report->clamped_samples, 1u);
  EXPECT_EQ(report->clipped_frames, 2u);
}

TEST(SpeechResamplerDecode, SixteenBitClipsFromThirtyTwoThousand) {
  auto r = make(16000, 1, SourceSampleKind::i16);
  Bytes b;
  for (int v : {31999, 32000, -31999, -32000, -32768}) put_le(b, std::uint16_t(std::int16_t(v)), 2);
  std::vector<std::int16_t> out;
  auto report = r.push_bytes(b, out);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->clipped_frames, 3u);
  EXPECT_EQ(report->clamped_samples, 0u);
}

TEST(SpeechResamplerDownMix, AveragesOrPicksChannels) {
  using K = SourceSampleKind;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    bool pick;
    std::uint16_t channel;
    Bytes frames;  // three channels of f32
    std::vector<std::int16_t> expected;
    std::uint64_t clipped, nonfinite;
  };
  std::vector<Case> cases = {
      {"average", false, 0, f32_frames({0.5f, 0.25f, 0.0f, 0.99f, 0.0f, 0.0f}), {8192, 10813}, 1, 0},
      {"pick second", true, 1, f32_frames({0.99f, 0.25f, nan, 0.0f, -1.0f, 0.5f}), {8192, -32768}, 1, 0},
      {"nan in sum", false, 0, f32_frames({nan, 0.75f, 0.0f}), {8192}, 0, 1},
      {"infinity", false, 0, f32_frames({inf, 0.0f, 0.0f}), {0}, 1, 1},
  };
  for (const auto& c : cases) {
    auto r = make(16000, 3, K::f32, c.pick, c.channel);
    std::vector<std::int16_t> out;
    auto report = r.push_bytes(c.frames, out);
    ASSERT_TRUE(report) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_EQ(report->clipped_frames, c.clipped) << c.name;
    EXPECT_EQ(report->nonfinite_samples, c.nonfinite) << c.name;
  }
}

TEST(SpeechResamplerDownMix, NanInOneOfTwoChannelsHalvesTheOther) {
  auto r = make(16000, 2, SourceSampleKind::f32);
  std::vector<std::int16_t> out;
  auto report = r.push_bytes(f32_frames({std::numeric_limits<float>::quiet_NaN(), 0.5f}), out);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->nonfinite_samples, 1u);
  EXPECT_EQ(out, std::vector<std::int16_t>{8192});
}

TEST(SpeechResamplerDecode, DoubleBeyondFloatRangeIsNonFinite) {
  auto r = make(16000, 2, SourceSampleKind::f64);
  Bytes b;
  put_sample(b, SourceSampleKind::f64, 1e300);
  put_sample(b, SourceSampleKind::f64, -0.5);
  std::vector<std::int16_t> out;
  auto report = r.push_bytes(b, out);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->nonfinite_samples, 1u);
  EXPECT_EQ(out, std::vector<std::int16_t>{-8192});
}

class SpeechResamplerRefusal : public ::testing::Test {
 protected:
  SpeechResampler r = make(48000, 2, SourceSampleKind::i16);
  std::vector<std::int16_t> out;

  void expect_unchanged(std::uint64_t frames, std::size_t samples) {
    EXPECT_EQ(r.total_frames_in(), frames);
    EXPECT_EQ(r.total_emitted(), samples);
    EXPECT_EQ(out.size(), samples);
  }
};

TEST_F(SpeechResamplerRefusal, PartialFrameChangesNothing) {
  ASSERT_TRUE(r.push_bytes(Bytes(4 * 100, 0), out));
  auto before = r.total_emitted();
  auto refused = r.push_bytes(Bytes(4 * 10 + 2, 0), out);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ResampleFailure::partial_frame);
  expect_unchanged(100, before);
}

TEST_F(SpeechResamplerRefusal, PushLimitIsOneSecond) {
  auto too_large = r.push_bytes(Bytes(4 * 48001, 0), out);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), ResampleFailure::push_too_large);
  EXPECT_EQ(r.push_silence(48001, out).error(), ResampleFailure::push_too_large);
  expect_unchanged(0, 0);
  EXPECT_TRUE(r.push_bytes(Bytes(4 * 48000, 0), out));
  EXPECT_TRUE(r.push_silence(48000, out));
}

TEST_F(SpeechResamplerRefusal, EverythingAfterFinishIsRefused) {
  ASSERT_TRUE(r.push_silence(7, out));
  ASSERT_TRUE(r.finish(out));
  const std::size_t samples = out.size();
  EXPECT_EQ(samples, 3u);
  EXPECT_EQ(r.push_bytes(Bytes(4, 0), out).error(), ResampleFailure::already_finished);
  EXPECT_EQ(r.push_silence(1, out).error(), ResampleFailure::already_finished);
  EXPECT_EQ(r.finish(out).error(), ResampleFailure::already_finished);
  // A partial frame is checked first, as the order of checks says.
  EXPECT_EQ(r.push_bytes(Bytes(3, 0), out).error(), ResampleFailure::partial_frame);
  expect_unchanged(7, samples);
}

TEST(SpeechResamplerFinish, SmallestSegments) {
  std::vector<std::int16_t> out;
  auto empty = make(48000, 2, SourceSampleKind::f32);
  auto none = empty.finish(out);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->emitted_now, 0u);

  auto one = make(48000, 2, SourceSampleKind::f32);
  ASSERT_TRUE(one.push_bytes(f32_frames({0.5f, 0.5f}), out));
  ASSERT_TRUE(one.finish(out));
  EXPECT_EQ(out.size(), 1u);

  out.clear();
  auto chunk = make(48000, 2, SourceSampleKind::f32);
  ASSERT_TRUE(chunk.push_silence(480, out));
  auto last = chunk.finish(out);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->total_emitted, 160u);
  EXPECT_EQ(last->frames_in, 0u);
  EXPECT_EQ(out, std::vector<std::int16_t>(160, 0));
}

// A tone of `hz` at `rate`, `amplitude` of full scale, for frames [first, first + count).
Bytes tone(SourceSampleKind kind, std::uint16_t channels, std::uint32_t rate, double hz,
           double amplitude, std::uint64_t first, std::uint64_t count) {
  Bytes b;
  for (std::uint64_t i = first; i < first + count; ++i) {
    double x = amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate);
    for (std::uint16_t c = 0; c < channels; ++c) put_sample(b, kind, x);
  }
  return b;
}

// Odd push sizes at many rates: every report adds up, and the total is exactly
// ceil(frames * 16000 / rate).
TEST(SpeechResamplerAccounting, ExactOverOddPushes) {
  const std::vector<std::uint64_t> pattern = {1, 7, 441, 1013, 3, 160, 479, 2999, 2};
  for (std::uint32_t rate : {44100u, 48000u, 96000u, 8000u, 16000u, 22050u, 11025u, 12000u,
                             192000u, 32000u}) {
    for (std::uint64_t total : {0ull, 1ull, 2ull, 12345ull, 44101ull}) {
      auto r = make(rate, 2, SourceSampleKind::i16);
      std::vector<std::int16_t> out;
      std::uint64_t fed = 0;
      for (std::size_t i = 0; fed < total; ++i) {
        std::uint64_t n = std::min(pattern[i % pattern.size()], total - fed);
        auto report = r.push_bytes(tone(SourceSampleKind::i16, 2, rate, 440, 0.3, fed, n), out);
        ASSERT_TRUE(report) << rate;
        fed += n;
        EXPECT_EQ(report->frames_in, n);
        EXPECT_EQ(report->total_frames_in, fed);
        EXPECT_EQ(report->emitted_before + report->emitted_now, report->total_emitted);
        EXPECT_EQ(report->total_emitted, out.size());
        // Output never runs ahead of the input it stands for.
        EXPECT_LE(report->total_emitted, (fed * 16000 + rate - 1) / rate);
      }
      auto last = r.finish(out);
      ASSERT_TRUE(last) << rate;
      const std::uint64_t expected = (total * 16000 + rate - 1) / rate;
      EXPECT_EQ(out.size(), expected) << rate << " " << total;
      EXPECT_EQ(last->total_emitted, expected);
    }
  }
}

// Output sample n stands for input instant n / 16000: compare with the ideal tone sample by
// sample, which checks frequency, phase and gain at once.
TEST(SpeechResamplerSignal, ToneKeepsFrequencyAndTiming) {
  struct Case {
    std::uint32_t rate;
    std::uint16_t channels;
    SourceSampleKind kind;
    double hz;
  };
  using K = SourceSampleKind;
  for (auto c : {Case{48000, 2, K::f32, 1000}, Case{44100, 1, K::i16, 440},
                 Case{96000, 4, K::i24, 3000}, Case{8000, 1, K::i16, 700},
                 Case{16000, 2, K::f64, 1000}, Case{22050, 1, K::i32, 2500}}) {
    auto r = make(c.rate, c.channels, c.kind);
    std::vector<std::int16_t> out;
    const std::uint64_t total = c.rate / 2;  // half a second
    for (std::uint64_t fed = 0; fed < total;) {
      std::uint64_t n = std::min<std::uint64_t>(c.rate / 100 + 3, total - fed);
      ASSERT_TRUE(r.push_bytes(tone(c.kind, c.channels, c.rate, c.hz, 0.5, fed, n), out));
      fed += n;
    }
    ASSERT_TRUE(r.finish(out));
    ASSERT_EQ(out.size(), 8000u);
    double worst = 0;
    int crossings = 0;
    // Skip the edges, where the filter sees the start and end of the tone.
    for (std::size_t n = 400; n < 7600; ++n) {
      double ideal = 0.5 * 32768 * std::sin(2 * std::numbers::pi * c.hz * double(n) / 16000);
      worst = std::max(worst, std::fabs(out[n] - ideal));
      if ((out[n - 1] < 0) != (out[n] < 0)) ++crossings;
    }
    EXPECT_LT(worst, 8.0) << c.rate;  // about -66 dB of the tone
    EXPECT_NEAR(crossings, 2 * c.hz * 7200 / 16000, 2) << c.rate;
  }
}

TEST(SpeechResamplerSignal, ToneAboveEightKilohertzIsFilteredOut) {
  auto r = make(48000, 1, SourceSampleKind::f32);
  std::vector<std::int16_t> out;
  for (std::uint64_t fed = 0; fed < 48000; fed += 4800) {
    ASSERT_TRUE(r.push_bytes(tone(SourceSampleKind::f32, 1, 48000, 12000, 0.5, fed, 4800), out));
  }
  ASSERT_TRUE(r.finish(out));
  int loudest = 0;
  for (std::size_t n = 400; n + 400 < out.size(); ++n) loudest = std::max(loudest, std::abs(out[n]));
  EXPECT_LT(loudest, 4);  // a 12 kHz tone would alias to 4 kHz at 16384
}

TEST(SpeechResamplerSignal, SilencePushesCountAsInput) {
  auto r = make(44100, 2, SourceSampleKind::i16);
  std::vector<std::int16_t> out;
  auto report = r.push_silence(44100, out);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->frames_in, 44100u);
  ASSERT_TRUE(r.finish(out));
  EXPECT_EQ(out, std::vector<std::int16_t>(16000, 0));
}

TEST(SpeechResamplerSignal, OverloadedInputIsCountedAndClamped) {
  auto r = make(48000, 1, SourceSampleKind::f32);
  std::vector<std::int16_t> out;
  auto report = r.push_bytes(tone(SourceSampleKind::f32, 1, 48000, 1000, 1.5, 0, 48000), out);
  ASSERT_TRUE(report);
  auto last = r.finish(out);
  ASSERT_TRUE(last);
  EXPECT_GT(report->clipped_frames, 48000u / 3);
  EXPECT_GT(report->clamped_samples + last->clamped_samples, 16000u / 3);
  EXPECT_EQ(out.size(), 16000u);
}

}  // namespace
}  // namespace zuvo::desktop::audio
