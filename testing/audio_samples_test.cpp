#include "testing/audio_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "testing/temp_home.h"

namespace zuvo::testing {
namespace {

TEST(AudioSamples, SineHasTheAskedLengthAndLoudness) {
  const auto tone = sine_samples(1000.0, 250, 16000, 0.5);
  ASSERT_EQ(tone.size(), 4000u);
  EXPECT_EQ(tone[0], 0);
  EXPECT_EQ(tone[4], 16384);  // a quarter period of 1 kHz at 16 kHz: the crest
  const auto peak = std::ranges::max(tone, {}, [](std::int16_t s) { return std::abs(s); });
  EXPECT_EQ(std::abs(peak), 16384);

  const auto quiet = silence_samples(10, 48000);
  EXPECT_EQ(quiet.size(), 480u);
  EXPECT_TRUE(std::ranges::all_of(quiet, [](std::int16_t s) { return s == 0; }));
  EXPECT_TRUE(sine_samples(440.0, 0, 16000).empty());
}

TEST(AudioSamples, WavRoundTripsThroughBytesAndFile) {
  TempDir dir;
  const WavAudio mono{16000, 1, sine_samples(440.0, 100, 16000, 0.9)};
  const WavAudio stereo{48000, 2, interleave({sine_samples(440.0, 20, 48000), silence_samples(20, 48000)})};
  for (const auto& audio : {mono, stereo}) {
    const std::string bytes = wav_bytes(audio);
    EXPECT_EQ(bytes.size(), 44 + audio.samples.size() * 2);
    EXPECT_EQ(parse_wav(bytes), audio);

    const auto path = dir.path() / "take.wav";
    ASSERT_TRUE(write_wav_file(path, audio));
    EXPECT_EQ(read_wav_file(path), audio);
  }
  EXPECT_EQ(stereo.samples[1], 0);  // right channel of the first frame
}

TEST(AudioSamples, ParseSkipsOtherChunksWithTheirPadding) {
  const WavAudio audio{8000, 1, {1, -2, 32767, -32768}};
  std::string bytes = wav_bytes(audio);
  // An odd-sized LIST chunk (plus its pad byte) between "fmt " and "data".
  bytes.insert(36, std::string("LIST\x03\x00\x00\x00" "abc" "\x00", 12));
  EXPECT_EQ(parse_wav(bytes), audio);
}

TEST(AudioSamples, ParseRefusesWhatIsNotSixteenBitPcm) {
  const std::string good = wav_bytes({16000, 1, {1, 2, 3, 4}});
  auto with = [&](std::size_t at, std::string_view patch) {
    std::string b = good;
    b.replace(at, patch.size(), patch);
    return b;
  };
  const std::string cases[] = {
      "",
      "RIFX" + good.substr(4),
      with(20, std::string("\x03\x00", 2)),   // float format
      with(34, std::string("\x08\x00", 2)),   // 8-bit
      good.substr(0, good.size() - 1),        // data chunk cut short
      with(40, std::string("\x03\x00\x00\x00", 4)),  // half a sample
      good.substr(0, 36),                     // no data chunk
  };
  for (const auto& bytes : cases) {
    auto parsed = parse_wav(bytes);
    ASSERT_FALSE(parsed) << bytes.size();
    EXPECT_EQ(parsed.error().code, "invalid_wav");
  }
}

}  // namespace
}  // namespace zuvo::testing
