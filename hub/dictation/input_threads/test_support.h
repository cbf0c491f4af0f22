#pragma once
// Test helpers: stage-log lines captured in memory, and waiting for a condition.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::input_threads::test {

// Lines as "stage: detail" for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    platform::stage_log_set_developer_sink(
        [this](std::int64_t, std::string_view stage, std::string_view detail, std::optional<std::uint64_t>) {
          {
            std::lock_guard lock(mu_);
            lines_.push_back(std::string(stage) + ": " + std::string(detail));
          }
          cv_.notify_all();
        });
  }
  ~LogCapture() { platform::stage_log_set_developer_sink({}); }

  // Waits (10 s at most, as a guard) until `line` was written `times` times.
  bool await(const std::string& line, int times = 1) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return count_locked(line) >= times; });
  }
  int count(const std::string& line) {
    std::lock_guard lock(mu_);
    return count_locked(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  int count_locked(const std::string& line) {
    int n = 0;
    for (const auto& l : lines_) n += l == line ? 1 : 0;
    return n;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// Polls a condition another thread makes true (10 s at most, as a guard).
inline bool eventually(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace zuvo::hub::dictation::input_threads::test
