#include "core/meetings/cloud/segment_send.h"

#include <gtest/gtest.h>

namespace zuvo::core::meetings::cloud {
namespace {

constexpr std::int64_t kSecond = 16'000;

SegmentJob seg(std::string track, std::uint64_t ordinal, std::int64_t samples = 5 * kSecond, bool text = true,
               std::int64_t timeline_ms = 0) {
  SegmentJob j;
  j.track_id = std::move(track);
  j.ordinal = ordinal;
  j.start_sample = timeline_ms * kSamplesPerMs;
  j.sample_count = samples;
  j.anchors = {{j.start_sample, timeline_ms}};
  j.wants_text = text;
  return j;
}

std::vector<std::uint64_t> ordinals(const std::vector<SegmentJob>& jobs) {
  std::vector<std::uint64_t> out;
  for (const auto& j : jobs) out.push_back(j.ordinal);
  return out;
}

const MeetingAnswer kTaken{std::nullopt, R"({"text":"hello","tokens":[]})"};
MeetingAnswer failure(std::string code, std::string body = {}) {
  return MeetingAnswer{base::Error{std::move(code), ""}, std::move(body)};
}

TEST(SegmentSendState, HandsOutInOrdinalOrderAtMostThreePerTrackAndFourWhileCatchingUp) {
  SegmentSendState s(0);
  s.add_segments({seg("mic", 2, kSecond), seg("mic", 0, kSecond), seg("mic", 1, kSecond), seg("mic", 3, kSecond),
                  seg("system", 0, kSecond)});
  EXPECT_EQ(ordinals(s.segments_to_send(0, true)), (std::vector<std::uint64_t>{0, 1, 2, 0}));
  EXPECT_EQ(s.in_flight("mic"), 3u);
  EXPECT_TRUE(s.segments_to_send(0, true).empty());

  // Eleven seconds of audio waiting for text on one track: a fourth request may go.
  s.add_segments({seg("mic", 4, 7 * kSecond)});
  EXPECT_GT(s.waiting_audio_ms(), SegmentSendState::kCatchUpMs);
  EXPECT_EQ(ordinals(s.segments_to_send(0, true)), (std::vector<std::uint64_t>{3}));
  EXPECT_FALSE(s.all_settled());
}

TEST(SegmentSendState, FailedSegmentGoesBackInOrderAndWaitsLongerEachTry) {
  SegmentSendState s(0);
  s.add_segments({seg("mic", 0), seg("mic", 1)});
  double now = 0;
  auto out = s.segments_to_send(now, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(s.classify_segment_answer(out[1], kTaken, now).kind, SegmentOutcome::Kind::answered);

  const double waits[] = {2, 4, 8, 16, 30, 30};
  for (std::uint32_t tries = 1; tries <= 6; ++tries) {
    const auto outcome = s.classify_segment_answer(out[0], failure("offline"), now);
    ASSERT_EQ(outcome.kind, SegmentOutcome::Kind::not_sent);
    EXPECT_EQ(outcome.tries, tries);
    EXPECT_EQ(outcome.first_failure, tries == 1);
    const double wait = waits[tries - 1];
    EXPECT_TRUE(s.segments_to_send(now + wait - 0.01, true).empty()) << tries;
    out = s.segments_to_send(now + wait, true);
    ASSERT_EQ(ordinals(out), (std::vector<std::uint64_t>{0})) << tries;
    now += wait;
  }
  const auto back = s.classify_segment_answer(out[0], kTaken, now);
  EXPECT_TRUE(back.back_online);
  EXPECT_EQ(back.text, "hello");
  EXPECT_TRUE(back.has_tokens);
  EXPECT_EQ(s.segments_sent, 2u);
  EXPECT_TRUE(s.all_settled());
  EXPECT_EQ(s.waiting_audio_ms(), 0);
}

TEST(SegmentSendState, SlowDownWaitsAsTheServiceSays) {
  struct Case {
    std::string body;
    double wait;
  };
  for (const auto& c : {Case{R"({"retryAfterSeconds":5})", 5}, Case{"{}", 60}, Case{"not json", 60}}) {
    SegmentSendState s(0);
    s.add_segments({seg("mic", 0)});
    const auto out = s.segments_to_send(0, true);
    s.classify_segment_answer(out[0], failure("slow_down", c.body), 100);
    EXPECT_TRUE(s.segments_to_send(100 + c.wait - 0.5, true).empty()) << c.body;
    EXPECT_EQ(s.segments_to_send(100 + c.wait, true).size(), 1u) << c.body;
  }
}

TEST(SegmentSendState, TrackTenMinutesBehindIsGivenUpOnce) {
  SegmentSendState s(0);
  // 9,600,000 samples exactly are kept; one more segment passes the limit.
  std::vector<SegmentJob> jobs;
  for (std::uint64_t i = 0; i < 120; ++i) jobs.push_back(seg("mic", i, 80'000));
  EXPECT_TRUE(s.add_segments(jobs).empty());
  const auto gone = s.add_segments({seg("mic", 120, 80'000), seg("system", 0, kSecond)});
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].track_id, "mic");
  EXPECT_EQ(gone[0].ordinals.size(), 121u);
  EXPECT_TRUE(gone[0].first_time);
  EXPECT_TRUE(s.track_given_up("mic"));
  EXPECT_EQ(s.pending("mic"), 0u);
  EXPECT_EQ(s.pending("system"), 1u);
  EXPECT_EQ(s.waiting_audio_ms(), 1'000);

  jobs.clear();
  for (std::uint64_t i = 121; i < 242; ++i) jobs.push_back(seg("mic", i, 80'000));
  const auto again = s.add_segments(jobs);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_FALSE(again[0].first_time);
  EXPECT_FALSE(s.track_can_finish("mic", TrackResult{true, 10, 0, "", std::nullopt}));
  EXPECT_TRUE(s.track_can_finish("system", TrackResult{true, 50, 0, "", std::nullopt}));
  EXPECT_FALSE(s.track_can_finish("system", TrackResult{true, 51, 0, "", std::nullopt}));
  EXPECT_FALSE(s.track_can_finish("system", TrackResult{false, 1, 0, "", std::nullopt}));
}

TEST(SegmentSendState, WarmUpIsDueEveryTwentySecondsWhileLiveAndOnline) {
  SegmentSendState s(100);
  EXPECT_FALSE(s.warm_due(119.9, true, true));
  EXPECT_FALSE(s.warm_due(120, true, false));  // stopping
  EXPECT_TRUE(s.warm_due(120, true, true));
  EXPECT_EQ(s.last_request_at, 120);
  EXPECT_FALSE(s.warm_due(130, true, true));
  s.end_live_text();
  EXPECT_FALSE(s.warm_due(200, true, true));
}

TEST(SegmentSendState, OfflineWithWorkPendingRaisesTheNoticeUntilAnAnswerShowsTheNetworkBack) {
  SegmentSendState s(0);
  s.add_segments({seg("mic", 0)});
  EXPECT_FALSE(s.warm_due(1, false, true));
  EXPECT_TRUE(s.offline_notice);
  EXPECT_EQ(s.notice_code(1), 2);
  EXPECT_TRUE(s.segments_to_send(1, false).empty());

  // Back online: hand-out resumes; the notice stays until a segment goes through.
  EXPECT_FALSE(s.warm_due(2, true, true));
  const auto out = s.segments_to_send(2, true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(s.notice_code(2), 2);
  s.classify_segment_answer(out[0], kTaken, 3);
  EXPECT_FALSE(s.offline_notice);
  EXPECT_EQ(s.notice_code(3), 0);
}

TEST(SegmentSendState, ComingBackOnlineRetriesAtOnce) {
  SegmentSendState s(0);
  s.add_segments({seg("mic", 0)});
  auto out = s.segments_to_send(0, true);
  for (int i = 0; i < 5; ++i) {
    s.classify_segment_answer(out[0], failure("offline"), 0);
    out = s.segments_to_send(1000, true);
  }
  s.classify_segment_answer(out[0], failure("offline"), 1000);  // next try at 1030
  s.warm_due(1001, false, true);
  s.warm_due(1002, true, true);
  EXPECT_EQ(s.segments_to_send(1002, true).size(), 1u);
}

TEST(SegmentSendState, NoticeCodes) {
  SegmentSendState s(0);
  EXPECT_EQ(s.notice_code(0), 0);
  s.text_starts_at = 10;
  EXPECT_EQ(s.notice_code(9), 3);
  EXPECT_EQ(s.notice_code(10), 0);
  s.add_segments({seg("mic", 0, 10'001 * kSamplesPerMs)});
  EXPECT_EQ(s.notice_code(10), 1);
  s.live_on = false;
  EXPECT_EQ(s.notice_code(10), 3);
  s.offline_notice = true;
  EXPECT_EQ(s.notice_code(10), 2);
}

TEST(SegmentSendState, TextIsAskedForOnlyWhileLiveAndNotTenMinutesBehind) {
  SegmentSendState s(0);
  const auto recent = seg("mic", 0, kSecond, true, 100'000);  // ends at 101,000 ms
  EXPECT_TRUE(s.asks_text(recent, 0, 701'000));
  EXPECT_FALSE(s.asks_text(recent, 0, 701'001));
  EXPECT_FALSE(s.asks_text(recent, 0, std::nullopt));  // the last known position holds
  EXPECT_FALSE(s.asks_text(seg("mic", 1, kSecond, false, 700'000), 0, 701'000));
  s.text_starts_at = 5;
  EXPECT_FALSE(s.asks_text(seg("mic", 2, kSecond, true, 700'000), 4, 701'000));
  EXPECT_TRUE(s.asks_text(seg("mic", 2, kSecond, true, 700'000), 5, 701'000));
  s.live_on = false;
  EXPECT_FALSE(s.asks_text(seg("mic", 2, kSecond, true, 700'000), 5, 701'000));
}

TEST(SegmentSendState, LiveTextDisabledByTheServiceEndsLiveTextAndQueuesNothingMore) {
  SegmentSendState s(0);
  s.add_segments({seg("mic", 0, kSecond), seg("mic", 1, kSecond), seg("mic", 2, kSecond), seg("mic", 3, kSecond)});
  const auto out = s.segments_to_send(0, true);
  const auto first = s.classify_segment_answer(out[0], failure("meeting_nearlive_disabled"), 1);
  EXPECT_EQ(first.kind, SegmentOutcome::Kind::live_disabled);
  EXPECT_FALSE(first.already_known);
  EXPECT_TRUE(s.live_ended);
  EXPECT_EQ(s.pending("mic"), 0u);
  EXPECT_TRUE(s.classify_segment_answer(out[1], failure("meeting_nearlive_disabled"), 1).already_known);
  s.classify_segment_answer(out[2], failure("offline"), 1);  // not put back once live text ended
  EXPECT_TRUE(s.all_settled());
  s.add_segments({seg("mic", 4)});
  EXPECT_TRUE(s.segments_to_send(100, true).empty());
  EXPECT_EQ(s.notice_code(100), 3);
}

TEST(SegmentSendState, WarmAnswers) {
  SegmentSendState s(0);
  EXPECT_EQ(s.classify_warm_answer({std::nullopt, R"({"live":"on"})"}).kind, 0);
  EXPECT_EQ(s.classify_warm_answer(failure("offline")).kind, 0);
  const auto off = s.classify_warm_answer({std::nullopt, R"({"live":"stopped"})"});
  EXPECT_EQ(off.kind, 1);
  EXPECT_TRUE(off.changed);
  EXPECT_FALSE(s.live_on);
  EXPECT_FALSE(s.classify_warm_answer({std::nullopt, R"({"live":"stopped"})"}).changed);
  const auto ended = s.classify_warm_answer(failure("meeting_nearlive_disabled"));
  EXPECT_EQ(ended.kind, 2);
  EXPECT_TRUE(ended.changed);
  EXPECT_TRUE(s.live_ended);
  EXPECT_FALSE(s.classify_warm_answer(failure("meeting_nearlive_disabled")).changed);
}

}  // namespace
}  // namespace zuvo::core::meetings::cloud
