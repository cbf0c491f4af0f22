#pragma once
// Wall and monotonic time behind one interface, so that code which waits for a time can be
// driven by tests without real sleeps. Pass the clock down from the program's edge.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zuvo::os {

using WallTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;

// A signal another thread raises to end a wait early. It resets when a wait returns because
// of it, like an auto-reset event; a raise before the wait is kept, not lost. Thread-safe.
// A Wakeup serves one waiting thread at a time.
class Wakeup {
 public:
  void raise();

 private:
  friend class RealClock;
  friend class ManualClock;
  std::mutex mu_;
  std::condition_variable cv_;
  bool raised_ = false;
  std::uint64_t turn_ = 0;  // moves on every raise and every change of a manual clock
};

enum class WaitResult { reached, woken };

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime wall_now() const = 0;
  virtual SteadyTime monotonic_now() const = 0;
  // Blocks until monotonic_now() reaches `deadline` or `wakeup` is raised (woken wins when both
  // hold). Thread-safe.
  virtual WaitResult wait_until(SteadyTime deadline, Wakeup& wakeup) = 0;

  // Milliseconds since 1970 of wall_now().
  std::int64_t unix_ms_now() const;
  void sleep_for(std::chrono::milliseconds duration);
};

// The system's clocks.
class RealClock final : public Clock {
 public:
  WallTime wall_now() const override { return std::chrono::system_clock::now(); }
  SteadyTime monotonic_now() const override { return std::chrono::steady_clock::now(); }
  WaitResult wait_until(SteadyTime deadline, Wakeup& wakeup) override;
};

std::shared_ptr<Clock> make_real_clock();

}  // namespace zuvo::os
