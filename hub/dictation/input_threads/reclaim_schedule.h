#pragma once
// When the keyboard hook is next reinstalled to put it back at the head of
// the hook chain: 60 s after arming, then 5 min after the base, then every
// 45 min, only while nothing is held and no take runs; a session event asks
// for a quick reclaim 750 ms later. Times are milliseconds of the hub's
// monotonic clock. Thread-safe (one lock, held for one update).

#include <cstdint>
#include <mutex>
#include <optional>

namespace zuvo::hub::dictation::input_threads {

struct ReclaimState {
  std::int64_t base_ms = 0;
  std::uint32_t step = 0;
  std::int64_t due_ms = 0;
  bool armed = false;
  bool soon = false;

  friend bool operator==(const ReclaimState&, const ReclaimState&) = default;
};

class ReclaimSchedule {
 public:
  // arm_reclaim_schedule: base := now, step := 0, due := now + 60,000, armed.
  void arm(std::int64_t now_ms);
  // The hook could not be installed: nothing is ever due.
  void disarm();
  // reclaim_wait: milliseconds until due (0 when past); none while unarmed.
  std::optional<std::int64_t> wait(std::int64_t now_ms) const;
  // reclaim_tick: true when a reinstall is due now; `idle` is "shortcut not
  // engaged and no take running".
  bool tick(std::int64_t now_ms, bool idle);
  // A session event's quick reclaim: when armed, re-bases at now with the soon
  // flag and due in 750 ms and answers true; otherwise answers the soon flag.
  bool quick_reclaim(std::int64_t now_ms);
  ReclaimState state() const;

 private:
  mutable std::mutex mu_;
  ReclaimState s_;
};

}  // namespace zuvo::hub::dictation::input_threads
