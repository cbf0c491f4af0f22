#pragma once
// Test support: a scripted desktop with the insertion services over it, and
// the "paste" stage-log lines captured for waiting and reading back.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/dictation/insertion/insertion_services.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::insertion::testing {

using platform::StageLines;

// One value set once by another thread, waited for.
template <class T>
class Awaited {
 public:
  void set(T value) {
    {
      std::lock_guard lock(mutex_);
      value_ = std::move(value);
    }
    changed_.notify_all();
  }
  std::optional<T> wait(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return value_.has_value(); });
    return value_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> value_;
};

}  // namespace zuvo::hub::dictation::insertion::testing
