#pragma once
// The landing watch of one insertion: the verdict on whether the text landed,
// gathered from the field watcher, the read receipt and a deadline, decided
// once and never changed after. Shared by the paste thread, the field
// watcher's results and the Return thread; its lock is held only briefly.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "hub/dictation/insertion/render_cell.h"

namespace zuvo::hub::dictation::insertion {

inline constexpr std::uint8_t kInField = 0;
inline constexpr std::uint8_t kMissed = 1;
inline constexpr std::uint8_t kUnread = 2;
inline constexpr std::uint8_t kUndecided = 255;

// "InField", "Missed", "Unread" or "undecided".
std::string_view verdict_name(std::uint8_t verdict);
// The landing callback's delivery value: InField 2, Missed 3, Unread 1, undecided 0.
std::uint8_t delivery_value(std::uint8_t verdict);

inline constexpr std::chrono::milliseconds kLandingWindow{1500};

struct LandingWatch {
  mutable std::mutex mutex;
  Instant deadline{};
  bool receipt_expected = false;
  bool receipt_seen = false;
  std::uint8_t fallback = kInField;
  std::uint8_t reported = kUndecided;
  std::uint8_t decision = kUndecided;

  std::uint8_t read_decision() const {
    std::lock_guard lock(mutex);
    return decision;
  }
};

// A paste's watch: deadline now + 1.5 s; the verdict is Unread from the start
// when no field watcher will report.
std::shared_ptr<LandingWatch> new_paste_landing_watch(Instant now, bool receipt_expected, bool has_field_watcher);
// Typed text counts as landed at once.
std::shared_ptr<LandingWatch> new_typed_landing_watch(Instant now);

// Where waiters for a landing block; woken whenever a landing may have changed.
class LandingSignal {
 public:
  std::uint64_t turn() const;
  void wake_all();
  // Waits until the turn moves past `seen` or `timeout` passes.
  void wait(std::uint64_t seen, std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t turn_ = 0;
};

}  // namespace zuvo::hub::dictation::insertion
