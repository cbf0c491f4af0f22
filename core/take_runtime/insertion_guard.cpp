#include "core/take_runtime/insertion_guard.h"

namespace zuvo::core::take_runtime {
namespace {

constexpr std::uint64_t kStaleMs = 45000;
constexpr std::uint64_t kRelaxedStaleMs = 300000;

// Ordered by length so the test looks only at texts of the code's own length.
constexpr std::array<std::string_view, 20> kRecoverable = {
    "in_progress",          "take_unknown",          "network_error",          "ready_timeout",
    "finish_timeout",       "connect_timeout",       "transport_error",        "recovery_pending",
    "take_in_progress",     "malformed_success",     "result_unavailable",     "recovery_cancelled",
    "network_unavailable",  "take_outcome_unknown",  "durable_take_pending",   "recovery_bad_response",
    "realtime_user_deadline", "batch_execution_timeout", "recovery_budget_elapsed", "take_result_unavailable",
};

}  // namespace

InsertionFacts insertion_facts_from_bytes(std::uint64_t queued_at, std::uint64_t age_ms,
                                          const std::array<std::uint8_t, 11>& b) {
  return InsertionFacts{queued_at, age_ms, b[0] != 0, b[1] != 0, b[2] != 0, b[3] != 0, b[4] != 0,
                        b[5] != 0, b[6] != 0, b[7] != 0, b[8] != 0, b[9],      b[10]};
}

std::optional<std::string_view> insertion_guard(const InsertionFacts& f, bool relaxed) {
  if (!f.newest_capture) return "newer_capture";
  if (f.privacy_locked) return "privacy_locked";
  if (!f.online_routing_unchanged) return "online_routing_changed";
  if (!f.target_available) return "target_unavailable";
  if (!f.target_in_place) return "target_moved";
  if (f.field_editable == kTriNo && (relaxed || !f.queued)) return "secure_field";
  if (f.field_read_only == kTriYes && !f.queued) return "target_not_writable";
  if (f.queued && f.queued_at == 0) return "queue_time_unavailable";
  if (f.queued_at != 0 && f.age_ms > kStaleMs) return "stale";
  if (f.queued) return std::nullopt;
  const bool editable = f.field_editable == kTriUnknown ? f.editable_fallback : f.field_editable == kTriYes;
  if (!editable) return "secure_field";
  const bool writable = f.field_read_only == kTriUnknown ? f.writable_fallback : f.field_read_only == kTriNo;
  if (!writable) return "target_not_writable";
  if (!relaxed && !f.user_input_ok) return "user_input";
  return std::nullopt;
}

std::optional<std::string_view> dispatch_guard(const DispatchFacts& f, bool relaxed) {
  if (f.review_required) return "review_required";
  if (!f.newest_capture) return "newer_capture";
  if (f.privacy_locked) return "privacy_locked";
  if (!f.online_routing_unchanged) return "online_routing_changed";
  if (f.capture_target == 0) return "no_capture_target";
  if (f.age_ms > (relaxed ? kRelaxedStaleMs : kStaleMs)) return "stale";
  if (f.screen_locked) return "screen_locked";
  if (f.secure_field) return "secure_field";
  if (!f.application_identified) return "unidentified_application";
  if (!relaxed && !f.application_unchanged) return "application_changed";
  if (!f.target_available) return "target_unavailable";
  if (!f.target_in_place) return "target_moved";
  return std::nullopt;
}

bool is_recoverable_failure_code(std::string_view code) {
  for (std::string_view known : kRecoverable) {
    if (known.size() > code.size()) return false;
    if (known.size() == code.size() && known == code) return true;
  }
  return false;
}

}  // namespace zuvo::core::take_runtime
