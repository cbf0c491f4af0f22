#include "os/clock/manual_clock.h"

namespace zuvo::os {

ManualClock::ManualClock(WallTime wall) : wall_(wall), steady_(SteadyTime(std::chrono::hours(1))) {}

WallTime ManualClock::wall_now() const {
  std::lock_guard lock(mu_);
  return wall_;
}

SteadyTime ManualClock::monotonic_now() const {
  std::lock_guard lock(mu_);
  return steady_;
}

// Lock order is clock then wakeup; the waiter never holds its wakeup's lock while it reads the
// clock, and notes the wakeup's turn first so that a change in between is not missed.
WaitResult ManualClock::wait_until(SteadyTime deadline, Wakeup& wakeup) {
  {
    std::lock_guard lock(mu_);
    waiters_.insert(&wakeup);
  }
  waiters_changed_.notify_all();
  WaitResult result = WaitResult::reached;
  for (;;) {
    std::uint64_t turn = 0;
    {
      std::lock_guard lock(wakeup.mu_);
      if (wakeup.raised_) {
        wakeup.raised_ = false;
        result = WaitResult::woken;
        break;
      }
      turn = wakeup.turn_;
    }
    if (monotonic_now() >= deadline) break;
    std::unique_lock lock(wakeup.mu_);
    wakeup.cv_.wait(lock, [&] { return wakeup.turn_ != turn; });
  }
  {
    std::lock_guard lock(mu_);
    waiters_.erase(waiters_.find(&wakeup));
  }
  waiters_changed_.notify_all();
  return result;
}

void ManualClock::advance(std::chrono::nanoseconds by) {
  std::lock_guard lock(mu_);
  wall_ += std::chrono::duration_cast<WallTime::duration>(by);
  steady_ += std::chrono::duration_cast<SteadyTime::duration>(by);
  for (Wakeup* waiter : waiters_) {
    {
      std::lock_guard waiter_lock(waiter->mu_);
      ++waiter->turn_;
    }
    waiter->cv_.notify_all();
  }
}

void ManualClock::set_wall(WallTime wall) {
  std::lock_guard lock(mu_);
  wall_ = wall;
}

void ManualClock::await_waiters(std::size_t count) {
  std::unique_lock lock(mu_);
  waiters_changed_.wait(lock, [&] { return waiters_.size() == count; });
}

std::size_t ManualClock::waiter_count() const {
  std::lock_guard lock(mu_);
  return waiters_.size();
}

}  // namespace zuvo::os
