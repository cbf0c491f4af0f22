#include "hub/dictation/take/controller/take_signals.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take {

namespace {

// The spool's handle type belongs to the history stage; a test handle is a name behind an opaque
// pointer that is never dereferenced as a handle.
std::shared_ptr<HistorySpoolHandle> spool_handle(std::string name) {
  auto owner = std::make_shared<std::string>(std::move(name));
  return std::shared_ptr<HistorySpoolHandle>(owner, reinterpret_cast<HistorySpoolHandle*>(owner.get()));
}
std::string spool_name(const std::shared_ptr<HistorySpoolHandle>& h) {
  return *reinterpret_cast<const std::string*>(h.get());
}

using namespace std::chrono_literals;

using platform::StageLines;

class RecordingServices final : public TakeSignalServices {
 public:
  std::expected<bool, std::string> build_take_parts(TakeThreadState& state, TakeId take,
                                                    const std::shared_ptr<CaptureHandle>&,
                                                    const std::shared_ptr<HistorySpoolHandle>& spool) override {
    if (refusal) return std::unexpected(*refusal);
    auto parts = std::make_shared<TakeParts>();
    if (takes_spool) parts->history_spool = spool;
    parts->capture = std::make_shared<desktop::dictation_socket::CaptureBuffer>();
    state.live_takes[take] = TakeRecord{take, parts};
    return takes_spool;
  }
  void seal_take(TakeThreadState&, const TakeSealed& s) override { sealed.push_back(s.take_id); }
  void history_spool_end(const std::shared_ptr<HistorySpoolHandle>& h) override { ended.push_back(spool_name(h)); }
  void history_spool_discard(const std::shared_ptr<HistorySpoolHandle>& h) override { discarded.push_back(spool_name(h)); }
  void history_spool_send_unsent(const std::shared_ptr<HistorySpoolHandle>& h, std::optional<std::string> user) override {
    unsent.emplace_back(spool_name(h), user);
  }
  std::optional<std::string> signed_in_user_id() override { return "user-1"; }
  bool post_not_sent(TakeId take) override {
    not_sent.push_back(take);
    return true;
  }
  PillState refusal_notice(std::string_view refusal_text) override {
    return PillState{PillNotice{"warning", std::string(refusal_text), std::nullopt, true, std::nullopt}};
  }
  void publish_pill(TakeId take, PillState state) override { pills.emplace_back(take, std::string(pill_kind(state))); }
  bool commit_realtime_line(TakeParts&, std::chrono::seconds) override { return commit_answer; }
  void capture_take_context(TakeId take) override { contexts.push_back(take); }

  std::optional<std::string> refusal;
  bool takes_spool = true;
  bool commit_answer = true;
  std::vector<TakeId> sealed, not_sent, contexts;
  std::vector<std::string> ended, discarded;
  std::vector<std::pair<std::string, std::optional<std::string>>> unsent;
  std::vector<std::pair<TakeId, std::string>> pills;
};

class RecordingAsk final : public AskSide {
 public:
  bool is_ask_take(TakeId take) override { return std::ranges::find(ask_takes, take) != ask_takes.end(); }
  void finish(TakeId take, AskOutcome outcome, bool) override { finished.emplace_back(take, std::move(outcome)); }
  std::vector<TakeId> ask_takes;
  std::vector<std::pair<TakeId, AskOutcome>> finished;
};

std::string fmt_line(TakeId take, const std::string& refusal) {
  return "online take: take=g" + std::to_string(take) + " not sent: " + refusal;
}

class TakeSignalsTest : public ::testing::Test {
 protected:
  void signal(TakeSignal s) { handle_take_signal(state, std::move(s), cx); }
  void start(TakeId take, std::string spool = "rec") {
    signal(TakeStart{take, nullptr, spool.empty() ? nullptr : spool_handle(spool)});
  }
  TakeParts& parts(TakeId take) { return *state.live_takes.at(take).parts; }

  StageLines lines;
  os::ManualClock clock;
  RecordingServices services;
  RecordingAsk ask;
  TakeSignalGauges gauges;
  TakeSignalContext cx{services, ask, clock, gauges};
  TakeThreadState state = new_take_thread_state(1, clock, std::nullopt);
};

TEST_F(TakeSignalsTest, AnAdmittedStartRaisesTheLatestTake) {
  services.takes_spool = false;
  start(4);
  EXPECT_EQ(state.latest_take_id, 4u);
  EXPECT_EQ(gauges.latest_take.load(), 4u);
  EXPECT_EQ(services.ended, std::vector<std::string>{"rec"});  // not taken over: ended here
  EXPECT_TRUE(services.not_sent.empty());

  ask.ask_takes = {9};
  start(9);
  EXPECT_EQ(state.latest_take_id, 4u);  // Ask takes never become the latest
}

TEST_F(TakeSignalsTest, RefusedStartsAreParkedOrReportedByTheirReason) {
  struct Case {
    std::string refusal;
    bool with_spool;
    bool parked;
  };
  const Case cases[] = {
      {"refused: the online circuit is open (earlier failures)", true, true},
      {"no identity for this account", true, true},
      {"not signed in", true, false},
      {"refused: the online circuit is open (earlier failures)", false, false},
  };
  TakeId take = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    services = {};
    services.refusal = c.refusal;
    start(++take, c.with_spool ? "rec" : "");
    EXPECT_TRUE(lines.has(fmt_line(take, c.refusal)));
    EXPECT_EQ(state.unsent_takes.contains(take), c.parked);
    if (c.parked) {
      EXPECT_EQ(services.unsent.size(), 1u);
      EXPECT_EQ(services.unsent[0].second, std::optional<std::string>("user-1"));
      EXPECT_TRUE(services.not_sent.empty());
      EXPECT_TRUE(services.pills.empty());  // the seal shows it
    } else {
      EXPECT_EQ(services.not_sent, std::vector<TakeId>{take});
      ASSERT_EQ(services.pills.size(), 1u);
      EXPECT_EQ(services.pills[0].second, "notice");
      EXPECT_EQ(services.discarded.size(), c.with_spool ? 1u : 0u);
    }
  }
}

TEST_F(TakeSignalsTest, ARefusedAskTakeIsToldTheAssistantNotThePill) {
  ask.ask_takes = {3, 4};
  services.refusal = "not signed in";
  start(3);
  services.refusal = "refused: the online circuit is open (earlier failures)";
  start(4);
  ASSERT_EQ(ask.finished.size(), 2u);
  EXPECT_EQ(ask.finished[0].second, (AskOutcome{"signed_out", std::nullopt}));
  EXPECT_EQ(ask.finished[1].second, (AskOutcome{"not_recognized", "Couldn't make out what you said. Try again."}));
  EXPECT_TRUE(services.pills.empty());
  EXPECT_TRUE(state.unsent_takes.empty());
  EXPECT_EQ(services.not_sent, (std::vector<TakeId>{3, 4}));
}

TEST(AnswerWaitBudget, GrowsWithLongTakesUpToNinetySeconds) {
  const std::pair<std::uint64_t, std::int64_t> cases[] = {
      {5, 10000}, {30, 10000}, {31, 41000}, {40, 50000}, {80, 90000}, {200, 90000}};
  for (const auto& [seconds, budget] : cases) {
    EXPECT_EQ(answer_wait_budget(10s, 1, 16000, seconds * 32000).count(), budget) << seconds;
  }
  EXPECT_EQ(answer_wait_budget(10s, 2, 16000, 200 * 32000).count(), 10000);
}

TEST_F(TakeSignalsTest, KeyUpStartsTheAnswerWaitOnce) {
  start(1);
  parts(1).capture->write(std::string(31 * 32000, '\0'));
  parts(1).line = nullptr;
  const auto first = clock.monotonic_now();
  signal(TakeKeyUp{1, first});
  EXPECT_TRUE(lines.has("online take: take=g1 key-up: stop budget 10 s refused, words awaited for 43.0 s"));
  EXPECT_EQ(parts(1).key_up_at, first);
  EXPECT_EQ(parts(1).words_awaited_deadline, first + 43s);
  EXPECT_EQ(services.pills.back(), std::make_pair(TakeId{1}, std::string("working")));
  EXPECT_EQ(services.contexts, std::vector<TakeId>{1});
  ASSERT_EQ(parts(1).marks.marks.size(), 1u);

  clock.advance(1s);
  signal(TakeKeyUp{1, clock.monotonic_now()});
  EXPECT_EQ(parts(1).key_up_at, first);  // the first key-up stays
  EXPECT_EQ(parts(1).words_awaited_deadline, first + 1s + 43s);
  EXPECT_EQ(parts(1).marks.marks.size(), 1u);
}

TEST_F(TakeSignalsTest, KeyUpOfAnUnsentTakeOnlyCapturesItsContext) {
  services.refusal = "refused: the online circuit is open (earlier failures)";
  start(2);
  signal(TakeKeyUp{2, clock.monotonic_now()});
  EXPECT_EQ(services.contexts, std::vector<TakeId>{2});
  signal(TakeKeyUp{99, clock.monotonic_now()});  // neither live nor unsent: ignored
  EXPECT_EQ(services.contexts, std::vector<TakeId>{2});
}

TEST_F(TakeSignalsTest, CancelTakesTheTakeOutOfEveryTable) {
  signal(TakeCancel{});  // nothing started yet
  EXPECT_EQ(lines.size(), 0u);

  start(5, "rec-5");
  auto job = std::make_shared<JobCell>();
  job->state = JobCell::kUploadInFlight;
  state.composer_takes[5] = ComposerTake{"standard", job};
  signal(TakeCancel{});  // the latest take
  EXPECT_FALSE(state.live_takes.contains(5));
  EXPECT_FALSE(state.composer_takes.contains(5));
  EXPECT_EQ(job->state, JobCell::kUploadInFlight | JobCell::kGivenUp);
  EXPECT_EQ(services.discarded, std::vector<std::string>{"rec-5"});
  EXPECT_TRUE(lines.has("online take: take=g5 cancelled after its upload went out: its answer is dropped"));
  EXPECT_TRUE(lines.has("online take: take=g5 cancelled by the person"));
  EXPECT_TRUE(state.cancelled_takes.contains(5));
  EXPECT_EQ(gauges.highest_cancelled_take.load(), 5u);
  EXPECT_EQ(services.pills.back(), std::make_pair(TakeId{5}, std::string("rest")));

  signal(TakeCancel{8});
  EXPECT_TRUE(lines.has("online take: take=g8 cancelled by the person (nothing left to drop)"));
  EXPECT_EQ(services.pills.back(), std::make_pair(TakeId{8}, std::string("rest")));

  ask.ask_takes = {11};
  signal(TakeCancel{11});
  EXPECT_FALSE(state.cancelled_takes.contains(11));
}

TEST_F(TakeSignalsTest, CancelledTakesKeepTheSixteenHighest) {
  for (TakeId take : {30, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1}) signal(TakeCancel{take});
  EXPECT_EQ(state.cancelled_takes.size(), 16u);
  EXPECT_FALSE(state.cancelled_takes.contains(1));
  EXPECT_TRUE(state.cancelled_takes.contains(2));
  EXPECT_EQ(gauges.highest_cancelled_take.load(), 30u);
}

TEST_F(TakeSignalsTest, TheSealGoesToTheSealStage) {
  signal(TakeSealed{3, true});
  EXPECT_EQ(services.sealed, std::vector<TakeId>{3});
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
