#pragma once
// Test helper: every stage line written while a StageLines lives, caught through
// the developer sink (so it replaces any sink set before and clears it at the end).
// One at a time per process; every call is thread-safe.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {

class StageLines {
 public:
  StageLines() {
    stage_log_set_developer_sink(
        [this](std::int64_t, std::string_view stage, std::string_view detail, std::optional<std::uint64_t>) {
          {
            std::lock_guard lock(mu_);
            lines_.emplace_back(std::string(stage), std::string(detail));
          }
          changed_.notify_all();
        });
  }
  ~StageLines() { stage_log_set_developer_sink({}); }
  StageLines(const StageLines&) = delete;
  StageLines& operator=(const StageLines&) = delete;

  // Every line as "stage: detail", in order.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& [stage, detail] : lines_) out.push_back(joined(stage, detail));
    return out;
  }
  // The details of the lines of `stage`, in order.
  std::vector<std::string> details(std::string_view stage) const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& [s, detail] : lines_) {
      if (s == stage) out.push_back(detail);
    }
    return out;
  }
  // Every line, one "stage: detail" a line; for failure messages.
  std::string text() const {
    std::string all;
    for (const auto& line : lines()) all += line + "\n";
    return all;
  }
  std::size_t size() const {
    std::lock_guard lock(mu_);
    return lines_.size();
  }
  // How many times "stage: detail" `line` was written.
  int count(std::string_view line) const {
    std::lock_guard lock(mu_);
    return count_locked(line);
  }
  bool has(std::string_view line) const { return count(line) > 0; }
  bool any_containing(std::string_view part) const { return !first_containing(part).empty(); }

  // Waits at most `timeout` until `line` was written `times` times; false when it was not.
  bool await(std::string_view line, int times = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return count_locked(line) >= times; });
  }
  // The first line containing `part`, waiting at most `timeout` for it; empty when none came.
  std::string wait_for(std::string_view part, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mu_);
    std::string found;
    changed_.wait_for(lock, timeout, [&] { return !(found = first_containing_locked(part)).empty(); });
    return found;
  }

 private:
  static std::string joined(const std::string& stage, const std::string& detail) { return stage + ": " + detail; }
  int count_locked(std::string_view line) const {
    return static_cast<int>(
        std::ranges::count_if(lines_, [&](const auto& l) { return joined(l.first, l.second) == line; }));
  }
  std::string first_containing(std::string_view part) const {
    std::lock_guard lock(mu_);
    return first_containing_locked(part);
  }
  std::string first_containing_locked(std::string_view part) const {
    for (const auto& [stage, detail] : lines_) {
      auto line = joined(stage, detail);
      if (line.find(part) != std::string::npos) return line;
    }
    return {};
  }

  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> lines_;
};

}  // namespace zuvo::hub::platform
