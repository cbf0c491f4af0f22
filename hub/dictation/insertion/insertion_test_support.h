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
#include "hub/platform/stage_log/stage_log.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::insertion::testing {

class StageLines {
 public:
  StageLines() {
    platform::stage_log_set_developer_sink(
        [this](std::int64_t, std::string_view stage, std::string_view detail, std::optional<std::uint64_t>) {
          {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::string(stage) + ": " + std::string(detail));
          }
          changed_.notify_all();
        });
  }
  ~StageLines() { platform::stage_log_set_developer_sink({}); }

  // The first line containing `part`, waiting for it up to `timeout`; empty when none came.
  std::string wait_for(std::string_view part, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    std::string found;
    changed_.wait_for(lock, timeout, [&] {
      for (const auto& line : lines_) {
        if (line.find(part) != std::string::npos) {
          found = line;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  bool has(std::string_view part) { return !wait_for(part, std::chrono::milliseconds(0)).empty(); }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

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
