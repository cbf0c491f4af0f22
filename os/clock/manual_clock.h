#pragma once
// A clock that stands still until a test sets or advances it. Waiters on it are released when
// the time they wait for is reached. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>

#include "os/clock/clock.h"

namespace zuvo::os {

class ManualClock final : public Clock {
 public:
  // Starts at `wall` (default: 2024-01-01T00:00:00Z) and an arbitrary monotonic point.
  explicit ManualClock(WallTime wall = WallTime(std::chrono::seconds(1704067200)));

  WallTime wall_now() const override;
  SteadyTime monotonic_now() const override;
  WaitResult wait_until(SteadyTime deadline, Wakeup& wakeup) override;

  // Moves both clocks forward and releases waiters whose deadline is reached.
  void advance(std::chrono::nanoseconds by);
  // Sets the wall clock only (as a user changing the system time); monotonic time stays.
  void set_wall(WallTime wall);

  // Blocks until exactly `count` threads are waiting on this clock, so a test knows a waiter is
  // parked before it advances the time, and which waiters a change released.
  void await_waiters(std::size_t count);
  std::size_t waiter_count() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable waiters_changed_;
  WallTime wall_;
  SteadyTime steady_;
  std::multiset<Wakeup*> waiters_;
};

}  // namespace zuvo::os
