#include "hub/meetings/recorder/record_texts.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings::recorder {
namespace {

TEST(RecordTextsTest, ElapsedTextRoundsToWholeSeconds) {
  const std::pair<double, std::string_view> cases[] = {
      {-3.0, "0:00"}, {9.5, "0:10"}, {61.4, "1:01"}, {3599.4, "59:59"}, {3599.6, "1:00:00"}, {36'061.0, "10:01:01"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(elapsed_text(seconds), text) << seconds;
}

TEST(RecordTextsTest, TimeLeftNoticeCountsSecondsThenWholeMinutesUp) {
  struct Case {
    std::uint64_t seconds;
    std::string_view label, spoken;
  };
  const Case cases[] = {
      {1, "1 sec left", "1 second left"},   {59, "59 sec left", "59 seconds left"}, {60, "1 min left", "1 minute left"},
      {61, "2 min left", "2 minutes left"}, {300, "5 min left", "5 minutes left"},
  };
  for (const auto& c : cases) {
    const auto notice = time_left_notice(c.seconds);
    EXPECT_EQ(notice.label, c.label);
    EXPECT_EQ(notice.spoken, c.spoken);
    EXPECT_EQ(notice.notice, std::string(c.label) + ". Recording stops at 3 hours.");
  }
  const auto up = time_left_notice(0);
  EXPECT_EQ(up.label, "Time's up");
  EXPECT_EQ(up.notice, "Time's up. Resuming ends this recording.");
  EXPECT_EQ(up.spoken, "Time limit reached");
}

TEST(RecordTextsTest, OnlyLongLostGapsCount) {
  const std::vector<MicGap> gaps = {{0, 5'000}, {10'000, 15'001}, {20'000, std::nullopt}, {90'000, 80'000}};
  const auto records = microphone_gap_records(gaps, 600'000);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2], (GapRecord{"microphone_lost", 20'000, 600'000}));
  EXPECT_EQ(records[3].end_ms, 90'000);  // never before its start
  EXPECT_EQ(count_long_gaps(records), 2u);
  EXPECT_EQ(count_long_gaps({{"audio_write_failed", 0, 6'000}, {"capture_queue_overflow:mic", 0, 6'000}, {"other", 0, 9'000}}),
            2u);
}

TEST(RecordTextsTest, MeetingIdsAreUpperCaseAndComparedThatWay) {
  const auto id = new_meeting_id();
  ASSERT_EQ(id.size(), 36u);
  for (char c : id) EXPECT_FALSE(c >= 'a' && c <= 'z') << id;
  std::string lower = id;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(same_meeting_id(id, lower));
  EXPECT_NE(new_meeting_id(), id);
  EXPECT_EQ(meeting_dir("/r", id), std::filesystem::path("/r/Meetings") / id);
}

}  // namespace
}  // namespace zuvo::hub::meetings::recorder
