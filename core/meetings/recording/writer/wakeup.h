#pragma once
// Wakes one sleeping thread: `wake` from any thread; `sleep_for` returns at the first wake since
// its last return, or after the time-out. A wake that comes while the thread is busy is kept, so
// no wake is lost. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zuvo::core::meetings::recording::writer {

class Wakeup {
 public:
  void wake() {
    {
      std::lock_guard lock(mu_);
      pending_ = true;
    }
    cv_.notify_one();
  }

  void sleep_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, timeout, [&] { return pending_; });
    pending_ = false;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool pending_ = false;
};

}  // namespace zuvo::core::meetings::recording::writer
