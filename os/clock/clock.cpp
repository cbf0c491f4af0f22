#include "os/clock/clock.h"

namespace zuvo::os {

void Wakeup::raise() {
  {
    std::lock_guard lock(mu_);
    raised_ = true;
    ++turn_;
  }
  cv_.notify_all();
}

std::int64_t Clock::unix_ms_now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(wall_now().time_since_epoch()).count();
}

void Clock::sleep_for(std::chrono::milliseconds duration) {
  Wakeup never;
  wait_until(monotonic_now() + duration, never);
}

WaitResult RealClock::wait_until(SteadyTime deadline, Wakeup& wakeup) {
  std::unique_lock lock(wakeup.mu_);
  wakeup.cv_.wait_until(lock, deadline, [&] { return wakeup.raised_; });
  if (wakeup.raised_) {
    wakeup.raised_ = false;
    return WaitResult::woken;
  }
  return WaitResult::reached;
}

std::shared_ptr<Clock> make_real_clock() { return std::make_shared<RealClock>(); }

}  // namespace zuvo::os
