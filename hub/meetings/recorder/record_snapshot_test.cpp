#include "hub/meetings/recorder/record_snapshot.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings::recorder {
namespace {

using agent::BuildChannelKind;

RecordFacts recording(double seconds) {
  RecordFacts facts;
  facts.meeting_id = "5C3E0F4A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
  facts.elapsed_seconds = seconds;
  facts.system = TrackSnapshot{};
  return facts;
}

TEST(RecordSnapshotTest, TimeLeftAppearsInTheLastFiveMinutes) {
  struct Case {
    double seconds;
    std::optional<std::string_view> label;
  };
  const Case cases[] = {{2 * 3600 + 54 * 60 + 59.9, std::nullopt},
                        {2 * 3600 + 55 * 60, "5 min left"},
                        {3 * 3600 + 2 * 60, "Time's up"}};
  for (const auto& c : cases) {
    const auto s = build_record_state(recording(c.seconds), RecorderPhase::recording);
    ASSERT_EQ(s.time_left.has_value(), c.label.has_value()) << c.seconds;
    if (c.label) {
      EXPECT_EQ(s.time_left->label, *c.label);
    }
  }
}

TEST(RecordSnapshotTest, SilentMicrophoneWarningOnlyOutsideStableBuildsAndWhileItRecords) {
  struct Case {
    BuildChannelKind channel;
    bool down;
    bool track_failed;
    RecorderPhase phase;
    bool warned;
  };
  const Case cases[] = {
      {BuildChannelKind::release, false, false, RecorderPhase::recording, false},
      {BuildChannelKind::beta, false, false, RecorderPhase::recording, true},
      {BuildChannelKind::developer, false, false, RecorderPhase::recording, true},
      {BuildChannelKind::beta, true, false, RecorderPhase::recording, false},
      {BuildChannelKind::beta, false, true, RecorderPhase::recording, false},
      {BuildChannelKind::beta, false, false, RecorderPhase::stopped, false},
  };
  for (const auto& c : cases) {
    auto facts = recording(30);
    facts.silent = true;
    facts.build_channel = c.channel;
    facts.microphone_down = c.down;
    if (c.track_failed) facts.microphone.error = core::meetings::recording::journal::CaptureError{"capture_io_failed", 5};
    const auto s = build_record_state(facts, c.phase);
    EXPECT_EQ(s.microphone_warning.has_value(), c.warned) << static_cast<int>(c.channel) << c.down << c.track_failed;
    if (c.warned) {
      EXPECT_EQ(s.microphone_warning->size(), 135u);
    }
  }
}

TEST(RecordSnapshotTest, WordsAndTracksFollowThePhaseAndTheRoom) {
  auto facts = recording(61.4);
  facts.system.reset();
  facts.system_handoff.ring_dropped_frames = 7;  // not shown without a system track
  const auto live = build_record_state(facts, RecorderPhase::recording);
  EXPECT_EQ(live.word, "Taking notes");
  EXPECT_EQ(live.elapsed, "1:01");
  EXPECT_TRUE(live.room);
  EXPECT_FALSE(live.system.has_value());
  EXPECT_EQ(live.system_handoff.ring_dropped_frames, 0u);
  EXPECT_EQ(build_record_state(facts, RecorderPhase::cancelled).word, "Saving\u2026");

  const auto idle = idle_record_state("Recording stopped.");
  EXPECT_EQ(idle.phase, RecorderPhase::idle);
  EXPECT_FALSE(idle.meeting_id.has_value());
  EXPECT_TRUE(idle.word.empty());
  EXPECT_TRUE(idle.elapsed.empty());
  EXPECT_EQ(idle.stop_notice, "Recording stopped.");

  const auto saving = saving_record_state("ID");
  EXPECT_EQ(saving.word, "Saving\u2026");
  EXPECT_TRUE(saving.elapsed.empty());
}

TEST(RecordSnapshotTest, TheFrontEndRecordCarriesTheTracksAndEveryMemberInOrder) {
  auto facts = recording(9.5);
  facts.microphone.frames_appended = 16'000;
  facts.microphone.error = core::meetings::recording::journal::CaptureError{"capture_io_failed", 28};
  auto s = build_record_state(facts, RecorderPhase::recording);
  const auto json = record_state_json(record_state_view(s));
  EXPECT_EQ(json.substr(0, json.find("\"systemHandoff\"")),
            "{\"meetingId\":\"5C3E0F4A-1B2C-4D5E-8F90-A1B2C3D4E5F6\",\"phase\":\"recording\",\"room\":false,"
            "\"microphone\":{\"total_frames\":16000,\"committed_frames\":0,\"timeline_end_ms\":0,\"parts\":0,"
            "\"sealed\":false,\"dropped_frames\":0,\"dropped_chunks\":0,\"failure\":\"capture_io_failed\",\"os_error\":28},"
            "\"system\":{\"total_frames\":0,\"committed_frames\":0,\"timeline_end_ms\":0,\"parts\":0,\"sealed\":false,"
            "\"dropped_frames\":0,\"dropped_chunks\":0,\"failure\":null,\"os_error\":null},"
            "\"microphoneHandoff\":{\"ringDroppedFrames\":0,\"trackRefusedFrames\":0,\"tapDroppedFrames\":0},");
  EXPECT_NE(json.find("\"word\":\"Taking notes\",\"elapsed\":\"0:10\""), std::string::npos) << json;
}

}  // namespace
}  // namespace zuvo::hub::meetings::recorder
