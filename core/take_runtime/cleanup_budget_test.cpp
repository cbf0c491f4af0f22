#include "core/take_runtime/cleanup_budget.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace zuvo::core::take_runtime {
namespace {

constexpr std::uint64_t kMs = 1'000'000;  // ns
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(CleanupBudget, LevelBudgets) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"", 2000},        {"off", 2000},       {"light", 2900},   {"standard", 4900},
      {"polished", 4900}, {"  PoLiShed \t", 4900}, {"\xe3\x80\x80light", 2900},  // U+3000 around is trimmed
      {"polish", 2000},  {"standard-ish", 2000},
  };
  for (const auto& [level, ms] : cases) EXPECT_EQ(cleanup_level_budget_ms(level), ms) << level;
}

TEST(CleanupBudget, LongTakeAndExtra) {
  struct Case {
    std::string level;
    bool long_take;
    std::uint64_t audio_ms, extra_ms, budget;
  };
  const Case cases[] = {
      {"standard", true, 150000, 0, 6900},          // 120 s past 30 s: +2 s
      {"standard", true, 12 * 60000, 0, 14900},      // the addition stops at 10 s
      {"standard", true, 20000, 0, 4900},           // no audio past 30 s
      {"standard", false, 150000, 0, 4900},         // not a long take
      {"off", true, 150000, 0, 2000},               // the level does not count
      {"light", false, 0, 3000, 5900},
      {"light", false, 0, kMax, 12900},             // the extra stops at 10 s
  };
  for (const auto& c : cases) {
    ForegroundObservation o;
    o.level = c.level;
    o.long_take = c.long_take;
    o.audio_ms = c.audio_ms;
    o.extra_ms = c.extra_ms;
    EXPECT_EQ(cleanup_budget_ms(o), c.budget) << c.level << " " << c.audio_ms;
  }
}

// Anchor at 1 s, level light: budget 2900 ms, deadline 3.9 s.
ForegroundObservation base_observation() {
  ForegroundObservation o;
  o.level = "light";
  o.anchor_at = 1000 * kMs;
  o.now = 1000 * kMs;
  return o;
}
constexpr std::uint64_t kDeadline = 3900 * kMs;

TEST(ForegroundDecision, Table) {
  struct Case {
    const char* name;
    std::function<void(ForegroundObservation&)> set;
    std::uint8_t cls;
    std::optional<std::string_view> reason;
    std::optional<std::uint64_t> wake_at;
  };
  const Case cases[] = {
      {"waiting", [](auto&) {}, 0, std::nullopt, kDeadline},
      {"refused by authorization", [](auto& o) { o.authorization_refused = true; o.previous_class = 1; }, 4,
       "authorization_refused", std::nullopt},
      {"refused before", [](auto& o) { o.previous_class = 4; }, 4, "authorization_refused", std::nullopt},
      {"decided before", [](auto& o) { o.previous_class = 2; o.now = 0; }, 2, std::nullopt, std::nullopt},
      {"now before anchor", [](auto& o) { o.now = 1000 * kMs - 1; }, 3, "invalid_clock", std::nullopt},
      {"ready after now", [](auto& o) { o.ready_at = o.now + 1; }, 3, "invalid_clock", std::nullopt},
      {"fallback before anchor", [](auto& o) { o.now = 2000 * kMs; o.fallback_at = 999 * kMs; }, 3, "invalid_clock",
       std::nullopt},
      {"frame pending later", [](auto& o) { o.frame_pending_at = o.now + 1; }, 3, "invalid_clock", std::nullopt},
      {"frame pending", [](auto& o) { o.now = 5000 * kMs; o.frame_pending_at = 10; o.ready_at = 2000 * kMs; }, 0,
       "frame_pending", std::nullopt},
      {"ready in time", [](auto& o) { o.now = 5000 * kMs; o.ready_at = kDeadline - 1; }, 1, std::nullopt,
       std::nullopt},
      {"ready at the deadline", [](auto& o) { o.now = 5000 * kMs; o.ready_at = kDeadline; }, 3,
       "foreground_deadline", std::nullopt},
      {"fallback in time, deadline passed",
       [](auto& o) { o.now = kDeadline; o.fallback_at = 2000 * kMs; o.fallback_allowed = true; }, 2, std::nullopt,
       std::nullopt},
      {"fallback in time, before the deadline",
       [](auto& o) { o.now = 3000 * kMs; o.fallback_at = 2000 * kMs; o.fallback_allowed = true; }, 0, std::nullopt,
       kDeadline},
      {"fallback not allowed",
       [](auto& o) { o.now = kDeadline; o.fallback_at = 2000 * kMs; }, 3, "foreground_deadline", std::nullopt},
      // Level off: budget 2000 ms, deadline 3 s; fallback 100 ms before it.
      {"off, inside the grace",
       [](auto& o) { o.level = " OFF"; o.fallback_at = 2900 * kMs; o.fallback_allowed = true; o.now = 2960 * kMs; },
       0, std::nullopt, 3000 * kMs},
      {"off, grace ends first",
       [](auto& o) { o.level = "off"; o.fallback_at = 2000 * kMs; o.fallback_allowed = true; o.now = 2100 * kMs; },
       0, std::nullopt, 2150 * kMs},
      {"off, past the grace",
       [](auto& o) { o.level = "off"; o.fallback_at = 2900 * kMs; o.fallback_allowed = true; o.now = 3060 * kMs; },
       2, std::nullopt, std::nullopt},
      {"off, after grace before deadline",
       [](auto& o) { o.level = "off"; o.fallback_at = 2000 * kMs; o.fallback_allowed = true; o.now = 2150 * kMs; },
       2, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto o = base_observation();
    c.set(o);
    auto d = decide_foreground(o);
    EXPECT_EQ(d.decision_class, c.cls) << c.name;
    EXPECT_EQ(d.reason, c.reason) << c.name;
    EXPECT_EQ(d.wake_at, c.wake_at) << c.name;
    EXPECT_TRUE(d.deadline_valid) << c.name;
  }
}

TEST(ForegroundDecision, Deadlines) {
  auto o = base_observation();
  o.long_take = true;
  o.audio_ms = 200000;
  o.level = "standard";
  auto d = decide_foreground(o);
  EXPECT_EQ(d.deadline_ns, o.anchor_at + 90000 * kMs);  // no late anchor: min(audio + 10 s, 90 s)
  EXPECT_EQ(d.budget_ms, 4900u + 2833u);

  o.late_anchor_at = 5000 * kMs;
  EXPECT_EQ(decide_foreground(o).deadline_ns, 5000 * kMs + (4900 + 2833) * kMs);

  o = base_observation();
  o.anchor_at = kMax - 1;
  o.now = kMax;
  d = decide_foreground(o);
  EXPECT_FALSE(d.deadline_valid);
  EXPECT_EQ(d.decision_class, 3);
  EXPECT_EQ(d.reason, "invalid_clock");
  EXPECT_EQ(d.budget_ms, 2900u);
}

TEST(CloudWait, Table) {
  struct Case {
    const char* name;
    CloudWaitInput in;
    CloudWaitStatus want;
  };
  auto input = [](std::uint8_t upload, std::optional<std::uint64_t> elapsed, std::string profile = "",
                  std::string level = "off", std::uint64_t audio = 0, std::uint64_t idle = 0) {
    CloudWaitInput in;
    in.upload_state = upload;
    in.elapsed_ms = elapsed;
    in.profile = profile;
    in.level = level;
    in.audio_ms = audio;
    in.idle_ms = idle;
    return in;
  };
  CloudWaitInput unusable = input(2, 0);
  unusable.unusable = 0;
  CloudWaitInput started = input(2, 0);
  started.answer_started = true;
  const Case cases[] = {
      {"unusable", unusable, {"not_usable"}},
      {"answer started", started, {"answer_started"}},
      {"default, waiting", input(2, 19800), {"cloud_has_priority", 200, 20000, false}},
      {"default, early", input(2, 0), {"cloud_has_priority", 500, 20000, false}},
      {"default, expired", input(2, 20000), {"no_answer", 0, 20000, true}},
      {"ami, 90 s light", input(2, 8000, " AMI ", "light", 90000), {"cloud_has_priority", 500, 8500, false}},
      {"ami, capped", input(2, 20000, "ami", "polished", 3600000), {"no_answer", 0, 20000, true}},
      {"ami, short take off", input(2, 4499, "ami", "off", 1000), {"cloud_has_priority", 1, 4500, false}},
      {"uploaded, elapsed unknown", input(2, std::nullopt), {"upload_unknown"}},
      {"other upload state", input(3, 10), {"upload_unknown"}},
      {"not uploaded, idle 4.8 s", input(1, std::nullopt, "", "off", 0, 4800), {"cloud_has_priority", 200, 0, false}},
      {"not uploaded, idle 1 s", input(0, std::nullopt, "", "off", 0, 1000), {"cloud_has_priority", 500, 0, false}},
      {"not uploaded, idle 5 s", input(0, std::nullopt, "", "off", 0, 5000), {"no_progress", 0, 0, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(cloud_wait_status(c.in), c.want) << c.name;
}

TEST(CloudWait, LongTakeWait) {
  EXPECT_EQ(long_take_wait_ms(0), 10000u);
  EXPECT_EQ(long_take_wait_ms(80000), 90000u);
  EXPECT_EQ(long_take_wait_ms(kMax), 90000u);
}

}  // namespace
}  // namespace zuvo::core::take_runtime
