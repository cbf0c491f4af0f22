#include "hub/meetings/record_view/record_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::meetings {
namespace {

constexpr std::string_view kStats =
    R"({"total_frames":0,"committed_frames":0,"timeline_end_ms":0,"parts":0,"sealed":false,)"
    R"("dropped_frames":0,"dropped_chunks":0,"failure":null,"os_error":null})";
constexpr std::string_view kHandoff = R"({"ringDroppedFrames":0,"trackRefusedFrames":0,"tapDroppedFrames":0})";

TEST(MeetingRecordState, IdleRecorderWritesEveryMember) {
  const std::string stats(kStats);
  const std::string handoff(kHandoff);
  EXPECT_EQ(record_state_json(MeetingRecordState{}),
            R"({"meetingId":null,"phase":"idle","room":false,"microphone":)" + stats + R"(,"system":)" + stats +
                R"(,"microphoneHandoff":)" + handoff + R"(,"systemHandoff":)" + handoff +
                R"(,"loopback":{"opens":0,"switches":0,"silenceFrames":0,"deviceMissing":false},)"
                R"("microphoneError":null,"microphoneReopens":0,"microphoneDown":false,"microphoneGaps":0,)"
                R"("microphoneWarning":null,"word":"","elapsed":"","recordLabel":"","libraryError":null,)"
                R"("timeLeft":null,"stopNotice":null,"transcribedUpTo":null,"seenInCall":null,)"
                R"("seenInCallNames":[],"live":false,"callVideo":null})");
}

TEST(MeetingRecordState, RecordingSnapshotMembers) {
  MeetingRecordState s;
  s.meeting_id = "6F1C2B1E-0D7A-4F43-9A57-0C1D2E3F4A5B";
  s.phase = RecordPhase::recording;
  s.microphone_reopens = 2;
  s.microphone_gaps = 1;
  s.microphone_down = true;
  s.microphone_warning = std::string(kNoMicrophoneSound);
  s.word = std::string(record_word(s.phase));
  s.elapsed = "2:55:00";
  s.time_left = TimeLeft{"5:00", "Recording stops in 5 minutes.", "5 minutes left"};
  s.seen_in_call_names = {"Ana", "Bo"};
  s.call_video = CallVideoState{false, false, "Record video", std::nullopt, false, std::nullopt};
  const auto v = nlohmann::json::parse(record_state_json(s));
  EXPECT_EQ(v.at("phase"), "recording");
  EXPECT_EQ(v.at("word"), "Taking notes");
  EXPECT_EQ(v.at("microphoneReopens"), 2);
  EXPECT_EQ(v.at("microphoneGaps"), 1);
  EXPECT_EQ(v.at("timeLeft").dump(),
            R"({"label":"5:00","notice":"Recording stops in 5 minutes.","spoken":"5 minutes left"})");
  EXPECT_TRUE(v.at("seenInCall").is_null());
  EXPECT_EQ(v.at("seenInCallNames").dump(), R"(["Ana","Bo"])");
  EXPECT_EQ(v.at("callVideo").at("shareOffer"), nullptr);
}

TEST(MeetingRecordState, StatusWordPerPhase) {
  EXPECT_EQ(record_word(RecordPhase::idle), "");
  EXPECT_EQ(record_word(RecordPhase::recording), "Taking notes");
  EXPECT_EQ(record_word(RecordPhase::stopping), "Saving\u2026");
}

TEST(MeetingRecordState, TimeLeftFromTheLastFiveMinutes) {
  const std::pair<std::uint64_t, std::optional<std::uint64_t>> cases[] = {
      {0, std::nullopt},
      {10'499'000, std::nullopt},
      {10'499'999, std::nullopt},  // whole seconds: still 10,499
      {10'500'000, 300},
      {10'500'999, 300},
      {10'799'999, 1},
      {10'800'000, 0},
      {10'920'000, 0},
      {UINT64_MAX, 0},
  };
  for (const auto& [ms, left] : cases) EXPECT_EQ(record_time_left_seconds(ms), left) << ms;
}

}  // namespace
}  // namespace zuvo::hub::meetings
