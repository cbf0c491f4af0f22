#include "core/dictation_socket/terminal/terminal_timing.h"

#include <limits>

#include <gtest/gtest.h>

namespace zuvo::core::dictation_socket {
namespace {

void expect_plan(const WaitPlan& got, const WaitPlan& want, const char* name) {
  ASSERT_EQ(got.index(), want.index()) << name;
  if (auto* w = std::get_if<wait_plan::Wait>(&want)) {
    EXPECT_NEAR(std::get<wait_plan::Wait>(got).seconds, w->seconds, 1e-9) << name;
  } else if (auto* s = std::get_if<wait_plan::FinalStretch>(&want)) {
    EXPECT_NEAR(std::get<wait_plan::FinalStretch>(got).wait, s->wait, 1e-9) << name;
    EXPECT_NEAR(std::get<wait_plan::FinalStretch>(got).poll, s->poll, 1e-9) << name;
  }
}

TEST(FinalWaitPlan, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    FinalWaitBudget budget;
    double elapsed;
    WaitPlan want;
  };
  const Case cases[] = {
      {"well before the margin", {100, 0, 0}, 50, wait_plan::Wait{30}},
      {"inside the margin", {100, 0, 0}, 85, wait_plan::FinalStretch{10, 5}},
      {"last moment", {100, 0, 0}, 99.9, wait_plan::FinalStretch{0.1, 0.25}},
      {"at the end", {100, 0, 0}, 100, wait_plan::Expired{}},
      {"small total: margin 5 s", {10, 0, 0}, 1, wait_plan::Wait{4}},
      {"large total: margin 30 s", {1000, 0, 0}, 0, wait_plan::Wait{970}},
      {"elapsed not a number", {100, 0, 0}, nan, wait_plan::Expired{}},
      {"elapsed infinite", {100, 0, 0}, -inf, wait_plan::Expired{}},
      {"mode 1", {100, 50, 1}, 0, wait_plan::Expired{}},
      {"fixed", {100, 12, 2}, 2, wait_plan::Wait{10}},
      {"fixed over", {100, 12, 7}, 12, wait_plan::Expired{}},
      {"fixed, elapsed infinite", {100, 12, 2}, -inf, wait_plan::Expired{}},
  };
  for (const auto& c : cases) expect_plan(final_wait_plan(c.budget, c.elapsed), c.want, c.name);
}

TEST(StopTimingCheck, Table) {
  struct Case {
    double now;
    std::optional<double> deadline, grace_from, window_from;
    StopTiming want;
  };
  const Case cases[] = {
      {10, std::nullopt, std::nullopt, std::nullopt, {false, 0}},
      {10, 10, std::nullopt, std::nullopt, {false, 1}},
      {10, 10, 5, std::nullopt, {false, 0}},     // a grace runs: the deadline does not count
      {13, 10, 5, 0, {false, 2}},                // grace over
      {12.9, 10, 5, 0, {true, 0}},
      {30, std::nullopt, std::nullopt, 0, {true, 0}},
      {30.5, std::nullopt, std::nullopt, 0, {false, 0}},
      {-1, std::nullopt, std::nullopt, 0, {false, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stop_timing_check(c.now, c.deadline, c.grace_from, c.window_from), c.want) << c.now;
  }
}

}  // namespace
}  // namespace zuvo::core::dictation_socket
