#pragma once
// A wake-one signal for tasks on a dictation runtime. A wake with waiters present completes the
// one that has waited longest; a wake with nobody waiting leaves one permit, which the next wait
// consumes at once (further wakes before that wait store nothing more). Wake from any thread;
// wait from a task on an Asio executor. Thread-safe. Create with std::make_shared.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/awaitable.hpp>

namespace zuvo::dictation_runtime {

class WakeOneSignal : public std::enable_shared_from_this<WakeOneSignal> {
 public:
  void wake();
  // Completes with true at the next wake (or at once on a stored permit), with false when the
  // waiting task is cancelled first.
  boost::asio::awaitable<bool> wait();
  // Whether a permit is stored.
  bool has_permit() const;

 private:
  struct Waiter {
    std::uint64_t id = 0;
    std::move_only_function<void(bool woken)> complete;  // posts the completion to the waiter's executor
  };
  template <class Handler>
  void start(Handler handler);
  void cancel(std::uint64_t id);

  mutable std::mutex mutex_;
  std::deque<Waiter> waiters_;
  bool permit_ = false;
  std::uint64_t next_id_ = 1;
};

}  // namespace zuvo::dictation_runtime
