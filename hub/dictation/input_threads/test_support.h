#pragma once
// Test helpers: stage-log lines captured in memory, and waiting for a condition.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hub/platform/stage_log/stage_lines_for_tests.h"

namespace zuvo::hub::dictation::input_threads::test {

using LogCapture = platform::StageLines;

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
