#pragma once
// What the socket driver sleeps on: a generation that grows (saturating) each time the control
// has something new for it, with a condition and an optional asynchronous waker. The control
// raises it while holding its own lock; this lock is taken inside the control's, never around
// it. Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zuvo::dictation_runtime {

struct DriverWake {
  std::mutex mutex;
  std::uint64_t generation = 0;
  bool waiter_present = false;
  bool closed = false;
  std::condition_variable condition;
  std::function<void()> waker;  // called under this lock: it must only post

  // Grows the generation, signals every waiter and calls the waker.
  void raise();
  // Signals the waiters without raising (the control's lock was released).
  void signal();
  std::uint64_t read_generation();
};

}  // namespace zuvo::dictation_runtime
