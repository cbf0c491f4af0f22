#include "hub/dictation/take/online/standby_line.h"

#include <gtest/gtest.h>

#include <mutex>

#include "desktop/dictation_socket/fake_dictation_runtime.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take::online {
namespace {

using namespace std::chrono_literals;
using socket::FakeDictationRuntime;
using socket::LineEvent;
using socket::TakeExecutorError;

const SignInBinding kAlice{std::pair<std::string, std::string>{"env", "alice"}, {1}, 3};
const SignInBinding kBob{std::pair<std::string, std::string>{"env", "bob"}, {2}, 3};
const std::string kOrigin = "https://speech.example";
const std::string kAddress = "wss://speech.example/v1/realtime";

class StandbyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token_->set(base::SecretString("tok"));
    state_ = make_state();
  }

  OnlineLineState make_state() {
    OnlineLineSources sources;
    sources.current_binding = [this] { return binding_; };
    sources.token = token_;
    sources.prefers_online = [this] { return prefers_online_; };
    sources.cloud_identity_missing = [] { return false; };
    sources.speech_service_origin = [] { return std::optional<std::string>(kOrigin); };
    sources.build_channel = "beta";
    auto sender = [this](RealtimeLineStep step) {
      std::lock_guard lock(mu_);
      steps_.push_back(std::move(step));
      return true;
    };
    return new_online_line_state(runtime_, clock_, 4242, sender, std::move(sources));
  }

  std::expected<std::unique_ptr<socket::RealtimeConnection>, std::string> claim(std::uint64_t take_id,
                                                                                const SignInBinding& binding) {
    return claim_realtime_line(state_, take_id, binding, kOrigin, kAddress,
                               socket::take_request_new({"entry-" + std::to_string(take_id), "s", {}}, {}, "{}"),
                               socket::new_shared_capture());
  }

  std::vector<RealtimeLineStep> steps() {
    std::lock_guard lock(mu_);
    return steps_;
  }

  std::shared_ptr<FakeDictationRuntime> runtime_ = std::make_shared<FakeDictationRuntime>();
  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  std::shared_ptr<socket::TokenCell> token_ = std::make_shared<socket::TokenCell>();
  std::optional<SignInBinding> binding_ = kAlice;
  bool prefers_online_ = true;
  platform::StageLines log_;
  OnlineLineState state_;
  std::mutex mu_;
  std::vector<RealtimeLineStep> steps_;
};

TEST_F(StandbyLineTest, RunIdNamesProcessAndStartTime) {
  EXPECT_EQ(state_.run_id, "run-4242-1704067200000");
  EXPECT_EQ(make_run_id(7, -5), "run-7-0");
}

TEST_F(StandbyLineTest, StandbyIsKeptWarmClaimedOnceAndRefilled) {
  open_standby_line(state_, "idle");
  ASSERT_EQ(runtime_->line_count(), 1u);
  const auto first = runtime_->line(0);
  EXPECT_TRUE(first.spec.standby);
  EXPECT_EQ(first.spec.address, kAddress);
  EXPECT_EQ(first.spec.build_channel, "beta");
  EXPECT_EQ(first.spec.identity, sign_in_binding_bytes(kAlice));
  EXPECT_EQ(first.limit, 10s);
  open_standby_line(state_, "idle");
  EXPECT_EQ(runtime_->line_count(), 1u) << "one warm line at most";

  runtime_->emit(0, {LineEvent::Kind::message, "early", false});
  EXPECT_TRUE(steps().empty()) << "an unclaimed line's events reach nobody";

  clock_->advance(1500ms);
  auto line = claim(5, kAlice);
  ASSERT_TRUE(line.has_value()) << line.error();
  EXPECT_EQ(runtime_->line(0).claims.size(), 1u);
  EXPECT_EQ(runtime_->line(0).claims[0].entry_id, "entry-5");
  ASSERT_EQ(runtime_->line_count(), 2u) << "the slot is refilled in the same call";
  EXPECT_TRUE(runtime_->line(1).spec.standby);

  runtime_->emit(0, {LineEvent::Kind::message, "hello", false});
  ASSERT_EQ(steps().size(), 1u);
  EXPECT_EQ(steps()[0].take_id, 5u);
  EXPECT_EQ(steps()[0].event.text, "hello");

  auto next = claim(6, kAlice);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(runtime_->line(0).claims.size(), 1u) << "the first line was claimed once";
  EXPECT_EQ(runtime_->line(1).claims.size(), 1u);
  EXPECT_EQ(log_.details("online take"), (std::vector<std::string>{"standby opening (idle)", "take=g5 selected=standby age=1500ms",
                                                      "standby opening (take-opened)",
                                                      "take=g6 selected=standby age=0ms",
                                                      "standby opening (take-opened)"}));
}

TEST_F(StandbyLineTest, FailedOpensBackOffOneSecondDoublingToSixty) {
  runtime_->fail_client("construction_failed");
  std::vector<std::int64_t> waits;
  for (int attempt = 0; attempt < 8; ++attempt) {
    open_standby_line(state_, "idle");
    ASSERT_TRUE(state_.standby_retry_deadline.has_value());
    const auto wait = std::chrono::duration_cast<std::chrono::seconds>(*state_.standby_retry_deadline -
                                                                       clock_->monotonic_now());
    waits.push_back(wait.count());
    clock_->advance(wait - 1ms);
    const auto failures = state_.standby_failures;
    open_standby_line(state_, "idle");
    EXPECT_EQ(state_.standby_failures, failures) << "no attempt before the deadline";
    clock_->advance(1ms);
  }
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1, 2, 4, 8, 16, 32, 60, 60}));
  EXPECT_EQ(log_.details("online take").front(), "standby not opened (idle): construction_failed");
}

TEST_F(StandbyLineTest, CloseWithoutALineStillClearsTheRetryDeadline) {
  runtime_->fail_session("runtime_closed");
  open_standby_line(state_, "idle");
  ASSERT_TRUE(state_.standby_retry_deadline.has_value());
  runtime_->fail_session(std::nullopt);
  close_standby_line(state_, "rotation");
  EXPECT_EQ(state_.standby_failures, 0u);
  open_standby_line(state_, "idle");
  EXPECT_TRUE(state_.standby.has_value());
  EXPECT_EQ(runtime_->line_count(), 1u);
}

TEST_F(StandbyLineTest, NoStandbyUnlessEveryConditionHolds) {
  prefers_online_ = false;
  open_standby_line(state_, "idle");
  prefers_online_ = true;
  token_->clear();
  open_standby_line(state_, "idle");
  token_->set(base::SecretString("tok"));
  binding_.reset();
  open_standby_line(state_, "idle");
  EXPECT_EQ(runtime_->line_count(), 0u);
  EXPECT_EQ(runtime_->sessions_opened(), 0u);
}

TEST_F(StandbyLineTest, AnotherAccountGetsAFreshLineAndTheOldIsClosedQuietly) {
  open_standby_line(state_, "idle");
  auto line = claim(8, kBob);
  ASSERT_TRUE(line.has_value());
  ASSERT_TRUE(runtime_->wait_closes(1, 10s));
  EXPECT_TRUE(runtime_->line(0).claims.empty());
  EXPECT_EQ(runtime_->line(0).closed_within, 3s);
  EXPECT_FALSE(runtime_->line(1).spec.standby);
  EXPECT_EQ(runtime_->line(1).claims.size(), 1u);
  for (const auto& d : log_.details("online take")) EXPECT_EQ(d.find("standby not ready"), std::string::npos) << d;
}

TEST_F(StandbyLineTest, EndedStandbyCostsOnlyAFreshLineAndItsEventsReachNobody) {
  open_standby_line(state_, "idle");
  runtime_->end_line(0);
  clock_->advance(2s);
  auto line = claim(9, kAlice);
  ASSERT_TRUE(line.has_value());
  runtime_->emit(0, {LineEvent::Kind::ended, "closed (1006)", false});
  runtime_->emit(1, {LineEvent::Kind::opened, "", false});
  ASSERT_EQ(steps().size(), 1u);
  EXPECT_EQ(steps()[0].event.kind, LineEvent::Kind::opened);
  const auto details = log_.details("online take");
  EXPECT_NE(std::find(details.begin(), details.end(), "take=g9 standby not ready (age=2000ms): a fresh line"),
            details.end());
  EXPECT_NE(std::find(details.begin(), details.end(), "take=g9 selected=fresh"), details.end());
}

TEST_F(StandbyLineTest, FreshLineFailuresAreAnsweredAsText) {
  struct Case {
    std::function<void(FakeDictationRuntime&)> script;
    std::string text;
  };
  const std::vector<Case> cases = {
      {[](auto& r) { r.answer_claims(false); }, "the connection refused the claim"},
      {[](auto& r) { r.answer_claims(std::unexpected(TakeExecutorError::Busy)); }, "Busy"},
      {[](auto& r) { r.fail_session("runtime_closed"); }, "runtime_closed"},
      {[](auto& r) { r.fail_client("invalid_build_channel"); }, "invalid_build_channel"},
      {[](auto& r) { r.fail_thread("thread_start_failed"); }, "no connection thread (thread_start_failed)"},
  };
  for (const auto& c : cases) {
    runtime_ = std::make_shared<FakeDictationRuntime>();
    state_ = make_state();
    c.script(*runtime_);
    prefers_online_ = false;  // no standby refill to muddle the count
    auto line = claim(3, kAlice);
    ASSERT_FALSE(line.has_value());
    EXPECT_EQ(line.error(), c.text);
  }
}

TEST_F(StandbyLineTest, NoExecutorRefusesEveryOnlineTake) {
  runtime_->fail_executor(TakeExecutorError::WorkerFailed);
  state_ = make_state();
  open_standby_line(state_, "idle");
  auto line = claim(1, kAlice);
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error(), "no executor");
  EXPECT_EQ(log_.details("online take").front(), "no executor (WorkerFailed): every take is refused");
}

TEST_F(StandbyLineTest, ClosingALineNeverWaitsForTheService) {
  open_standby_line(state_, "idle");
  runtime_->hold_closes();
  close_standby_line(state_, "network changed");  // returns although the close is held
  EXPECT_FALSE(state_.standby.has_value());
  ASSERT_TRUE(runtime_->wait_closes(1, 10s));
  runtime_->release_closes();
  EXPECT_EQ(log_.details("online take").back(), "standby closed (network changed)");
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::online
