#include "hub/dictation/input_threads/reclaim_schedule.h"

#include <algorithm>

namespace zuvo::hub::dictation::input_threads {
namespace {

constexpr std::int64_t kFirstMs = 60'000;
constexpr std::int64_t kSecondMs = 300'000;
constexpr std::int64_t kEveryMs = 2'700'000;
constexpr std::int64_t kBusyRetryMs = 5'000;
constexpr std::int64_t kSoonMs = 750;

}  // namespace

void ReclaimSchedule::arm(std::int64_t now_ms) {
  std::lock_guard lock(mu_);
  s_.base_ms = now_ms;
  s_.step = 0;
  s_.due_ms = now_ms + kFirstMs;
  s_.armed = true;
}

void ReclaimSchedule::disarm() {
  std::lock_guard lock(mu_);
  s_.armed = false;
  s_.soon = false;
}

std::optional<std::int64_t> ReclaimSchedule::wait(std::int64_t now_ms) const {
  std::lock_guard lock(mu_);
  if (!s_.armed) return std::nullopt;
  return std::max<std::int64_t>(s_.due_ms - now_ms, 0);
}

bool ReclaimSchedule::tick(std::int64_t now_ms, bool idle) {
  std::lock_guard lock(mu_);
  if (!s_.armed) return false;
  if (now_ms < s_.base_ms) {  // the clock went backwards
    s_.base_ms = now_ms;
    s_.step = 0;
    s_.due_ms = now_ms + kFirstMs;
    return false;
  }
  if (now_ms < s_.due_ms) return false;
  if (!idle) {
    s_.due_ms = now_ms + (s_.soon ? kSoonMs : kBusyRetryMs);
    return false;
  }
  if (s_.soon) {
    s_.soon = false;
    s_.due_ms = std::max(s_.base_ms + kFirstMs, now_ms + kBusyRetryMs);
  } else {
    s_.step += 1;
    s_.due_ms = s_.step > 1 ? now_ms + kEveryMs : std::max(s_.base_ms + kSecondMs, now_ms + kBusyRetryMs);
  }
  return true;
}

bool ReclaimSchedule::quick_reclaim(std::int64_t now_ms) {
  std::lock_guard lock(mu_);
  if (!s_.armed) return s_.soon;
  s_.base_ms = now_ms;
  s_.step = 0;
  s_.soon = true;
  s_.due_ms = now_ms + kSoonMs;
  return true;
}

ReclaimState ReclaimSchedule::state() const {
  std::lock_guard lock(mu_);
  return s_;
}

}  // namespace zuvo::hub::dictation::input_threads
