#pragma once
// The timing decisions around a take's wait for its text: the cleanup budget of a level, the
// foreground decision (is the text still in time for the application in front) and the wait for
// the cloud answer. Times are passed in (milliseconds, or nanoseconds where named `_at`/`_ns`);
// sums and products saturate. Pure and thread-safe; reasons are constant texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::core::take_runtime {

inline constexpr std::uint64_t kOffBudgetMs = 2000;

// Trimmed, ASCII case ignored: "light" 2900, "standard" and "polished" 4900, anything else 2000.
std::uint64_t cleanup_level_budget_ms(std::string_view level);
// The level's budget differs from that of no cleanup.
bool cleanup_level_counts(std::string_view level);

struct ForegroundObservation {
  std::optional<std::uint64_t> ready_at;
  std::optional<std::uint64_t> fallback_at;
  std::optional<std::uint64_t> frame_pending_at;
  std::optional<std::uint64_t> late_anchor_at;
  std::string level;
  std::uint64_t anchor_at = 0;  // also the anchor id the take runtime compares
  std::uint64_t now = 0;
  std::uint64_t audio_ms = 0;
  std::uint64_t extra_ms = 0;
  bool fallback_allowed = false;
  bool authorization_refused = false;
  bool long_take = false;
  std::uint8_t previous_class = 0;  // written by the take runtime before each decision
};

// 0 keep waiting, 1 ready in time, 2 fallback ready after the deadline, 3 deadline passed or
// clock invalid, 4 refused.
struct ForegroundDecision {
  std::uint8_t decision_class = 0;
  std::optional<std::string_view> reason;  // "frame_pending", "invalid_clock", "foreground_deadline", "authorization_refused"
  bool deadline_valid = false;
  std::uint64_t deadline_ns = 0;  // 0 when not valid
  std::optional<std::uint64_t> wake_at;
  std::uint64_t budget_ms = 0;
  friend bool operator==(const ForegroundDecision&, const ForegroundDecision&) = default;
};

// The level budget, plus for a long take whose level counts one second per minute of audio past
// 30 s (at most 10 s), plus the caller's extra (at most 10 s).
std::uint64_t cleanup_budget_ms(const ForegroundObservation& observation);
ForegroundDecision decide_foreground(const ForegroundObservation& observation);

struct CloudWaitInput {
  std::optional<std::uint64_t> elapsed_ms;
  std::string profile;
  std::string level;
  std::uint64_t audio_ms = 0;
  std::uint64_t idle_ms = 0;  // since the last upload progress
  bool answer_started = false;
  std::uint8_t upload_state = 0;  // 0, 1 not confirmed; 2 uploaded; 3+ other
  std::uint8_t unusable = 2;      // 2: no unusable verdict
};

struct CloudWaitStatus {
  std::string_view reason;  // "not_usable", "answer_started", "cloud_has_priority", "no_answer",
                            // "upload_unknown", "no_progress"
  std::uint64_t wait_ms = 0;      // at most 500
  std::uint64_t deadline_ms = 0;  // 0 unless computed
  bool expired = false;
  friend bool operator==(const CloudWaitStatus&, const CloudWaitStatus&) = default;
};

CloudWaitStatus cloud_wait_status(const CloudWaitInput& input);

// min(audio + 10 s, 90 s).
std::uint64_t long_take_wait_ms(std::uint64_t audio_ms);

}  // namespace zuvo::core::take_runtime
