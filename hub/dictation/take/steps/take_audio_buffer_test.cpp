#include "hub/dictation/take/steps/take_audio_buffer.h"

#include <vector>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::take {
namespace {

TEST(TakeAudioBuffer, AppendsLittleEndianSamplesIntoTheTakesCapture) {
  auto buffer = take_audio_buffer_new();
  const std::vector<std::int16_t> samples{1, -2, 0x1234};
  ASSERT_TRUE(buffer->append(samples));
  EXPECT_EQ(buffer->capture()->bytes_from(0, 16), std::string("\x01\x00\xfe\xff\x34\x12", 6));
  EXPECT_EQ(buffer->capture()->samples(), samples);
  EXPECT_FALSE(buffer->limit_reached());
  EXPECT_EQ(buffer->seconds(), 0u);
}

TEST(TakeAudioBuffer, StopsAtTheCapAndReportsTheLimit) {
  auto buffer = take_audio_buffer_new();
  // 599 seconds and 31,998 bytes: 19,199,998 bytes.
  const std::vector<std::int16_t> ten_seconds(160'000, 7);
  for (int i = 0; i < 59; ++i) ASSERT_TRUE(buffer->append(ten_seconds));
  ASSERT_TRUE(buffer->append(std::vector<std::int16_t>(144'000, 7)));
  ASSERT_TRUE(buffer->append(std::vector<std::int16_t>(15'999, 7)));
  EXPECT_EQ(buffer->seconds(), 599u);
  EXPECT_FALSE(buffer->limit_reached());

  ASSERT_TRUE(buffer->append(std::vector<std::int16_t>(1, 7)));  // 19,200,000 bytes
  EXPECT_TRUE(buffer->limit_reached());
  EXPECT_EQ(buffer->seconds(), 600u);

  // Up to 19,520,000 bytes fit; one sample more is refused and marks the buffer full.
  ASSERT_TRUE(buffer->append(std::vector<std::int16_t>(160'000, 7)));
  EXPECT_EQ(buffer->capture()->byte_length(), 19'520'000u);
  EXPECT_FALSE(buffer->append(std::vector<std::int16_t>(1, 7)));
  EXPECT_EQ(buffer->capture()->byte_length(), 19'520'000u);
  EXPECT_TRUE(buffer->limit_reached());
}

TEST(TakeAudioBuffer, RefusedOnceTheCaptureIsClosed) {
  auto buffer = take_audio_buffer_new();
  (void)buffer->capture()->close();
  EXPECT_FALSE(buffer->append(std::vector<std::int16_t>(4, 1)));
  EXPECT_EQ(buffer->capture()->byte_length(), 0u);
}

TEST(TimeLeftLabel, CountsDownTheLastMinute) {
  const std::pair<std::uint64_t, std::optional<std::string>> cases[] = {
      {0, std::nullopt},   {539, std::nullopt},   {540, "1 minute left"}, {569, "1 minute left"},
      {570, "30 s left"},  {599, "1 s left"},     {600, std::nullopt},    {100'000, std::nullopt},
  };
  for (const auto& [seconds, label] : cases) EXPECT_EQ(time_left_label(seconds), label) << seconds;
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
