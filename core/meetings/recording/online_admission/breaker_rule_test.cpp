#include "core/meetings/recording/online_admission/breaker_rule.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zuvo::core::meetings::recording {
namespace {

namespace ev = breaker_event;

class BreakerRuleTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kEpoch = 7;
  const std::string key_ = "run-42-1700000000000";
  OnlineBreaker state_;

  BreakerAnswer feed(const BreakerInput& event, double now) {
    auto step = breaker_rule(state_, event, kEpoch, key_, now);
    EXPECT_TRUE(step.has_value()) << (step ? "" : step.error().code);
    if (!step) return {};
    state_ = step->state;
    return step->answer;
  }
  BreakerReceipt admit(double now) {
    auto a = feed(ev::Admit{}, now);
    EXPECT_NE(a.admission, BreakerAdmission::refused) << "at " << now;
    return a.receipt();
  }
  void fail_once(double now, std::uint8_t code = 3) { feed(ev::Outcome{admit(now), code}, now); }
};

TEST_F(BreakerRuleTest, FirstFailureKeepsCircuitClosedSecondOpensForThirtySeconds) {
  fail_once(0);
  EXPECT_FALSE(state_.open_record.has_value());
  const auto receipt = admit(1);
  const auto opened = feed(ev::Outcome{receipt, 3}, 2);
  EXPECT_FALSE(opened.closed);
  EXPECT_DOUBLE_EQ(opened.remaining, 30.0);
  EXPECT_EQ(opened.kind, 0);

  const auto later = feed(ev::Admit{}, 12);
  EXPECT_EQ(later.admission, BreakerAdmission::refused);
  EXPECT_DOUBLE_EQ(later.remaining, 20.0);
}

TEST_F(BreakerRuleTest, ExpiredOpeningAdmitsOneProbeAndSuccessClearsEverything) {
  fail_once(0);
  fail_once(0);
  const auto probe = feed(ev::Admit{}, 30);
  ASSERT_EQ(probe.admission, BreakerAdmission::probe);
  EXPECT_EQ(probe.probe_id, 1u);
  EXPECT_EQ(feed(ev::Admit{}, 31).admission, BreakerAdmission::refused);

  feed(ev::Outcome{probe.receipt(), 0}, 32);
  EXPECT_EQ(state_.failures, 0u);
  EXPECT_EQ(state_.openings, 0u);
  EXPECT_FALSE(state_.open_record.has_value());
  EXPECT_FALSE(state_.probe_in_flight);
  EXPECT_EQ(feed(ev::Admit{}, 33).admission, BreakerAdmission::admitted);
}

TEST_F(BreakerRuleTest, BackOffDoublesPerOpeningAndCapsAtThreeHundred) {
  fail_once(0);
  double now = 0;
  std::vector<double> windows;
  for (int i = 0; i < 7; ++i) {
    auto receipt = admit(now);  // the first is plain, the rest are probes of an expired opening
    feed(ev::Outcome{receipt, 2}, now);
    ASSERT_TRUE(state_.open_record.has_value());
    windows.push_back(state_.open_record->window);
    now += state_.open_record->window;
  }
  EXPECT_EQ(windows, (std::vector<double>{30, 60, 120, 240, 300, 300, 300}));
}

TEST_F(BreakerRuleTest, FailedProbeReopensAndItsLateDuplicateIsIgnored) {
  fail_once(0);
  fail_once(0);
  const auto probe = feed(ev::Admit{}, 40).receipt();
  feed(ev::Outcome{probe, 3}, 41);
  ASSERT_TRUE(state_.open_record.has_value());
  EXPECT_DOUBLE_EQ(state_.open_record->window, 60.0);
  const auto before = state_;
  feed(ev::Outcome{probe, 0}, 42);  // the same report again: its generation is gone
  EXPECT_EQ(state_, before);
}

TEST_F(BreakerRuleTest, HardRefusalHoldsThroughNetworkBackButFailureOpeningDoesNot) {
  const auto hard = feed(ev::Outcome{admit(0), 5}, 0);
  EXPECT_DOUBLE_EQ(hard.remaining, 300.0);
  EXPECT_EQ(hard.kind, 1);
  const auto held = feed(ev::NetworkBack{}, 10);
  EXPECT_DOUBLE_EQ(held.remaining, 290.0);

  state_ = {};
  fail_once(0);
  fail_once(0);
  const auto back = feed(ev::NetworkBack{}, 5);
  EXPECT_TRUE(back.closed);
  EXPECT_EQ(back.kind, kBreakerNoKind);
  EXPECT_EQ(state_.openings, 1u) << "openings survive a returning network";
  EXPECT_EQ(feed(ev::Admit{}, 6).admission, BreakerAdmission::admitted);
}

TEST_F(BreakerRuleTest, CodeSixOpensWithKindTwo) {
  EXPECT_EQ(feed(ev::Outcome{admit(0), 6}, 0).kind, 2);
}

TEST_F(BreakerRuleTest, NeutralOutcomeResetsTheFailureRun) {
  for (std::uint8_t code : {4, 7, 8}) {
    state_ = {};
    fail_once(0);
    feed(ev::Outcome{admit(1), code}, 1);
    fail_once(2);
    EXPECT_FALSE(state_.open_record.has_value()) << "code " << int(code);
  }
}

TEST_F(BreakerRuleTest, AbandonedProbeIsReleasedWithoutCounting) {
  fail_once(0);
  fail_once(0);
  const auto probe = feed(ev::Admit{}, 30).receipt();
  feed(ev::Abandoned{probe}, 31);
  EXPECT_FALSE(state_.probe_in_flight);
  EXPECT_EQ(state_.failures, 2u);
  EXPECT_EQ(feed(ev::Admit{}, 32).admission, BreakerAdmission::probe);
}

TEST_F(BreakerRuleTest, ReportsOfAnotherEpochAreIgnored) {
  auto receipt = admit(0);
  receipt.epoch = kEpoch + 1;
  feed(ev::Outcome{receipt, 3}, 0);
  EXPECT_EQ(state_.failures, 0u);
}

TEST_F(BreakerRuleTest, AnotherRunsOpeningHoldsItsFullWindow) {
  state_.open_record = BreakerOpenRecord{"run-1-1", 0, 60, 0};
  EXPECT_DOUBLE_EQ(feed(ev::Admit{}, 1000).remaining, 60.0);
}

TEST(BreakerRuleFailures, RuleFailuresLeaveTheCallerToKeepItsState) {
  const double inf = std::numeric_limits<double>::infinity();
  OnlineBreaker wide_window;
  wide_window.open_record = BreakerOpenRecord{"k", 0, 301, 0};
  OnlineBreaker last_generation;
  last_generation.generation = std::numeric_limits<std::uint64_t>::max();
  OnlineBreaker last_probe;
  last_probe.open_record = BreakerOpenRecord{"k", 0, 0, 0};
  last_probe.probe_counter = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    OnlineBreaker state;
    BreakerInput event;
    std::string key;
    double now;
    std::string code;
  };
  const std::vector<Case> cases = {
      {{}, breaker_event::Admit{}, "k", inf, "invalid_clock"},
      {{}, breaker_event::Admit{}, "", 0, "invalid_clock"},
      {{}, breaker_event::Admit{}, std::string(129, 'k'), 0, "invalid_clock"},
      {wide_window, breaker_event::Query{}, "k", 0, "invalid_clock"},
      {last_generation, breaker_event::FullReset{}, "k", 0, "generation_exhausted"},
      {last_probe, breaker_event::Admit{}, "k", 1, "probe_exhausted"},
  };
  for (const auto& c : cases) {
    auto step = breaker_rule(c.state, c.event, 0, c.key, c.now);
    ASSERT_FALSE(step.has_value()) << c.code;
    EXPECT_EQ(step.error().code, c.code);
  }
}

}  // namespace
}  // namespace zuvo::core::meetings::recording
