#pragma once
// Activity marks: process-wide counters, one per activity kind, and the time of the last change
// (Unix milliseconds). A mark adds one to its kind while it lives and gives it back when it ends;
// both set the time to now. A meeting recording holds a mark of kind 1. Thread-safe.

#include <cstdint>

namespace zuvo::hub::meetings::recorder {

inline constexpr std::uint32_t kMeetingRecordingActivity = 1;
inline constexpr std::uint32_t kActivityKinds = 8;

class ActivityMark {
 public:
  explicit ActivityMark(std::uint32_t kind);
  ActivityMark(ActivityMark&& other) noexcept : kind_(other.kind_), held_(other.held_) { other.held_ = false; }
  ActivityMark& operator=(ActivityMark&&) = delete;
  ActivityMark(const ActivityMark&) = delete;
  ~ActivityMark();

 private:
  std::uint32_t kind_;
  bool held_ = true;
};

// The counter of a kind (0 for an unknown kind), and whether any counter is above zero.
std::uint64_t activity_count(std::uint32_t kind);
bool any_activity();
// Unix milliseconds of the last mark taken or given back; 0 before the first.
std::int64_t last_activity_unix_ms();

}  // namespace zuvo::hub::meetings::recorder
