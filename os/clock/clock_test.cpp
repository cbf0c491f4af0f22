#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "os/clock/clock.h"
#include "os/clock/manual_clock.h"

namespace zuvo::os {
namespace {

using namespace std::chrono_literals;

TEST(RealClock, WaitEndsAtAPastDeadlineOrWhenRaised) {
  RealClock clock;
  Wakeup wakeup;
  EXPECT_EQ(clock.wait_until(clock.monotonic_now() - 1s, wakeup), WaitResult::reached);

  wakeup.raise();  // a raise before the wait is kept
  EXPECT_EQ(clock.wait_until(clock.monotonic_now() + 1h, wakeup), WaitResult::woken);
  // ... and used up by it.
  EXPECT_EQ(clock.wait_until(clock.monotonic_now() - 1s, wakeup), WaitResult::reached);

  std::thread raiser([&] { wakeup.raise(); });
  EXPECT_EQ(clock.wait_until(clock.monotonic_now() + 1h, wakeup), WaitResult::woken);
  raiser.join();
}

TEST(RealClock, WallTimeIsUnixTime) {
  RealClock clock;
  EXPECT_GT(clock.unix_ms_now(), 1'600'000'000'000);
}

TEST(ManualClock, StandsStillUntilMoved) {
  ManualClock clock(WallTime(1000s));
  const SteadyTime start = clock.monotonic_now();
  EXPECT_EQ(clock.unix_ms_now(), 1'000'000);
  clock.advance(1500ms);
  EXPECT_EQ(clock.unix_ms_now(), 1'001'500);
  EXPECT_EQ(clock.monotonic_now() - start, 1500ms);
  clock.set_wall(WallTime(5s));  // the wall clock may go back; the monotonic one never does
  EXPECT_EQ(clock.unix_ms_now(), 5'000);
  EXPECT_EQ(clock.monotonic_now() - start, 1500ms);
}

TEST(ManualClock, WaiterIsReleasedOnlyWhenItsDeadlineIsReached) {
  ManualClock clock;
  const SteadyTime start = clock.monotonic_now();
  Wakeup wakeup;
  auto waiter = std::async(std::launch::async, [&] {
    const WaitResult result = clock.wait_until(start + 10s, wakeup);
    return std::pair(result, clock.monotonic_now());
  });
  clock.await_waiters(1);
  clock.advance(4s);
  clock.advance(5s);
  clock.advance(2s);
  auto [result, seen] = waiter.get();
  EXPECT_EQ(result, WaitResult::reached);
  EXPECT_GE(seen, start + 10s);
  EXPECT_EQ(clock.waiter_count(), 0u);
}

TEST(ManualClock, AdvanceReleasesExactlyTheWaitersWhoseTimeHasCome) {
  ManualClock clock;
  const SteadyTime start = clock.monotonic_now();
  std::vector<Wakeup> wakeups(3);
  std::vector<std::future<WaitResult>> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(std::async(std::launch::async, [&, i] { return clock.wait_until(start + (i + 1) * 1s, wakeups[i]); }));
  }
  clock.await_waiters(3);
  clock.advance(1s);
  EXPECT_EQ(waiters[0].get(), WaitResult::reached);
  EXPECT_EQ(clock.waiter_count(), 2u);  // the later two stay parked
  clock.advance(5s);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(waiters[i].get(), WaitResult::reached);
}

TEST(ManualClock, RaiseWakesAWaiterWithoutMovingTheTime) {
  ManualClock clock;
  const SteadyTime start = clock.monotonic_now();
  Wakeup wakeup;
  auto waiter = std::async(std::launch::async, [&] { return clock.wait_until(start + 1h, wakeup); });
  clock.await_waiters(1);
  wakeup.raise();
  EXPECT_EQ(waiter.get(), WaitResult::woken);
  EXPECT_EQ(clock.monotonic_now(), start);

  wakeup.raise();
  EXPECT_EQ(clock.wait_until(start + 1h, wakeup), WaitResult::woken);     // kept from before
  EXPECT_EQ(clock.wait_until(start, wakeup), WaitResult::reached);        // then used up
}

TEST(ManualClock, SleepReturnsWhenTheTestAdvancesTheClock) {
  ManualClock clock;
  std::thread sleeper([&] { clock.sleep_for(30s); });
  clock.await_waiters(1);
  clock.advance(30s);
  sleeper.join();
  EXPECT_EQ(clock.waiter_count(), 0u);
}

}  // namespace
}  // namespace zuvo::os
