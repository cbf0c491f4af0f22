#include "hub/dictation/insertion/landing_watch.h"

namespace zuvo::hub::dictation::insertion {

std::string_view verdict_name(std::uint8_t verdict) {
  switch (verdict) {
    case kInField: return "InField";
    case kMissed: return "Missed";
    case kUnread: return "Unread";
    default: return "undecided";
  }
}

std::uint8_t delivery_value(std::uint8_t verdict) {
  switch (verdict) {
    case kInField: return 2;
    case kMissed: return 3;
    case kUnread: return 1;
    default: return 0;
  }
}

std::shared_ptr<LandingWatch> new_paste_landing_watch(Instant now, bool receipt_expected, bool has_field_watcher) {
  auto watch = std::make_shared<LandingWatch>();
  watch->deadline = now + kLandingWindow;
  watch->receipt_expected = receipt_expected;
  watch->reported = has_field_watcher ? kUndecided : kUnread;
  return watch;
}

std::shared_ptr<LandingWatch> new_typed_landing_watch(Instant now) {
  auto watch = std::make_shared<LandingWatch>();
  watch->deadline = now + kLandingWindow;
  watch->reported = kUnread;
  watch->decision = kInField;
  return watch;
}

std::uint64_t LandingSignal::turn() const {
  std::lock_guard lock(mutex_);
  return turn_;
}

void LandingSignal::wake_all() {
  {
    std::lock_guard lock(mutex_);
    ++turn_;
  }
  cv_.notify_all();
}

void LandingSignal::wait(std::uint64_t seen, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, timeout, [&] { return turn_ != seen; });
}

}  // namespace zuvo::hub::dictation::insertion
