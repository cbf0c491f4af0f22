#include "hub/meetings/record_view/nearlive_state.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings {
namespace {

using base::codec::write_json;

constexpr std::string_view kMeeting = "6f1c2b1e-0d7a-4f43-9a57-0c1d2e3f4a5b";

TEST(NearLiveState, NothingReceivedYetWritesEmptyArraysAndNullNote) {
  EXPECT_EQ(nearlive_state_json(NearLiveState{std::string(kMeeting), true, std::nullopt, {}, {}}),
            R"({"meetingId":"6f1c2b1e-0d7a-4f43-9a57-0c1d2e3f4a5b","active":true,"note":null,"lines":[],)"
            R"("speaking":[]})");
}

TEST(NearLiveState, LinesAndSpeakersThroughTheirOwnEncoders) {
  NearLiveState s{std::string(kMeeting), false, "Paused while offline", {}, {}};
  s.lines.push_back(NearLiveLine{"l-1", "microphone", "Hello \"all\"", SpeakerLabel{"You", SpeakerKind::you, std::nullopt, false}, "0:05"});
  s.lines.push_back(NearLiveLine{"l-2", "system", "Hi", SpeakerLabel{"Speaker 2", SpeakerKind::matcher, "v-7", true}, "0:09"});
  s.speaking.push_back(SpeakerLabel{"Ana", SpeakerKind::call_app, std::nullopt, false});
  EXPECT_EQ(nearlive_state_json(s),
            R"({"meetingId":"6f1c2b1e-0d7a-4f43-9a57-0c1d2e3f4a5b","active":false,"note":"Paused while offline",)"
            R"("lines":[{"id":"l-1","trackId":"microphone","text":"Hello \"all\"",)"
            R"("label":{"text":"You","kind":"you","provisional":false},"stamp":"0:05"},)"
            R"({"id":"l-2","trackId":"system","text":"Hi",)"
            R"("label":{"text":"Speaker 2","kind":"matcher","voice":"v-7","provisional":true},"stamp":"0:09"}],)"
            R"("speaking":[{"text":"Ana","kind":"call_app","provisional":false}]})");
}

TEST(SpeakerLabel, VoiceLeftOutOnlyWhenAbsent) {
  EXPECT_EQ(write_json(SpeakerLabel{"?", SpeakerKind::unknown, std::nullopt, true}),
            R"({"text":"?","kind":"unknown","provisional":true})");
  EXPECT_EQ(write_json(SpeakerLabel{"?", SpeakerKind::unknown, "", false}),
            R"({"text":"?","kind":"unknown","voice":"","provisional":false})");
}

TEST(CaptureCounters, ZeroIsANumberAndLargeValuesAreWrittenInFull) {
  EXPECT_EQ(write_json(HandoffCounters{}), R"({"ringDroppedFrames":0,"trackRefusedFrames":0,"tapDroppedFrames":0})");
  EXPECT_EQ(write_json(HandoffCounters{18446744073709551615u, 1, 2}),
            R"({"ringDroppedFrames":18446744073709551615,"trackRefusedFrames":1,"tapDroppedFrames":2})");
  EXPECT_EQ(write_json(LoopbackStatus{}), R"({"opens":0,"switches":0,"silenceFrames":0,"deviceMissing":false})");
  EXPECT_EQ(write_json(LoopbackStatus{3, 1, 48000, true}),
            R"({"opens":3,"switches":1,"silenceFrames":48000,"deviceMissing":true})");
}

}  // namespace
}  // namespace zuvo::hub::meetings
