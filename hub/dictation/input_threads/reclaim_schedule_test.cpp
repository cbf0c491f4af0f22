#include "hub/dictation/input_threads/reclaim_schedule.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::input_threads {
namespace {

constexpr std::int64_t T0 = 1'000'000;

struct Tick {
  std::int64_t now;
  bool idle;
  bool due;
  std::int64_t next_due;
};

void run_ticks(ReclaimSchedule& schedule, const std::vector<Tick>& ticks) {
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.now - T0);
    EXPECT_EQ(schedule.tick(t.now, t.idle), t.due);
    EXPECT_EQ(schedule.state().due_ms, t.next_due);
  }
}

TEST(ReclaimScheduleTest, OrdinaryRhythmWaitsWhileBusy) {
  ReclaimSchedule schedule;
  EXPECT_EQ(schedule.wait(T0), std::nullopt);
  EXPECT_FALSE(schedule.tick(T0 + 100'000, true));  // unarmed: never due
  schedule.arm(T0);
  EXPECT_EQ(schedule.wait(T0 + 10'000), 50'000);
  EXPECT_EQ(schedule.wait(T0 + 70'000), 0);
  run_ticks(schedule, {
                          {T0 + 59'999, true, false, T0 + 60'000},
                          {T0 + 60'000, false, false, T0 + 65'000},   // busy: again in 5 s
                          {T0 + 65'000, true, true, T0 + 300'000},    // first reclaim: base + 5 min
                          {T0 + 300'000, true, true, T0 + 3'000'000},  // then every 45 min
                          {T0 + 3'000'000, true, true, T0 + 5'700'000},
                      });
}

TEST(ReclaimScheduleTest, FirstReclaimLateStillWaitsFiveSeconds) {
  ReclaimSchedule schedule;
  schedule.arm(T0);
  run_ticks(schedule, {{T0 + 299'000, true, true, T0 + 304'000}});
}

TEST(ReclaimScheduleTest, QuickReclaimAfterSessionEvent) {
  ReclaimSchedule schedule;
  EXPECT_FALSE(schedule.quick_reclaim(T0));  // unarmed: never re-based
  EXPECT_FALSE(schedule.state().armed);
  schedule.arm(T0);
  EXPECT_TRUE(schedule.quick_reclaim(T0 + 1'000));
  EXPECT_EQ(schedule.state(), (ReclaimState{T0 + 1'000, 0, T0 + 1'750, true, true}));
  run_ticks(schedule, {
                          {T0 + 1'750, false, false, T0 + 2'500},  // busy with soon set: every 750 ms
                          {T0 + 2'500, true, true, T0 + 61'000},   // quick reclaim: base + 60 s
                          {T0 + 61'000, true, true, T0 + 301'000},  // then the ordinary rhythm
                      });
  EXPECT_FALSE(schedule.state().soon);
}

TEST(ReclaimScheduleTest, ClockGoingBackwardsReBases) {
  ReclaimSchedule schedule;
  schedule.arm(T0);
  EXPECT_FALSE(schedule.tick(T0 - 10, true));
  EXPECT_EQ(schedule.state(), (ReclaimState{T0 - 10, 0, T0 - 10 + 60'000, true, false}));
}

TEST(ReclaimScheduleTest, DisarmClearsSoon) {
  ReclaimSchedule schedule;
  schedule.arm(T0);
  schedule.quick_reclaim(T0);
  schedule.disarm();
  EXPECT_FALSE(schedule.state().armed);
  EXPECT_FALSE(schedule.state().soon);
  EXPECT_EQ(schedule.wait(T0), std::nullopt);
}

}  // namespace
}  // namespace zuvo::hub::dictation::input_threads
