#include "hub/meetings/recorder/mic_stream_clock.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings::recorder {
namespace {

TEST(MicStreamClockTest, PositionsFollowTheSampleCountWhileAudioFlows) {
  MicStreamClock clock;
  EXPECT_EQ(mic_stream_position(clock, 50, 160, false), 40);   // anchored at arrival minus its length
  EXPECT_EQ(mic_stream_position(clock, 500, 160, false), 50);  // early or late arrivals do not move it
  EXPECT_EQ(mic_stream_position(clock, 20, 160, false), 60);
}

TEST(MicStreamClockTest, ABreakJumpsForwardButNeverBack) {
  struct Case {
    std::int64_t wall_ms;
    bool discontinuity;
    std::int64_t expected;
  };
  const Case cases[] = {
      {1'510, false, 1'500},  // 1.5 s after the last packet, the wall clock is ahead: re-anchor
      {900, true, 890},        // flagged: the wall clock is ahead
      {105, true, 100},        // flagged, but the wall clock is behind: keep counting
      {1'100, false, 100},     // 1,000 ms after: no re-anchor check
      {5, false, 100},         // a late packet never moves it back
  };
  for (const auto& c : cases) {
    MicStreamClock clock;
    ASSERT_EQ(mic_stream_position(clock, 100, 1'600, false), 0);  // 100 ms of samples at 0
    EXPECT_EQ(mic_stream_position(clock, c.wall_ms, 160, c.discontinuity), c.expected) << c.wall_ms;
  }
}

}  // namespace
}  // namespace zuvo::hub::meetings::recorder
