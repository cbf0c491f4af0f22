#pragma once
// The guards asked before a take's text is typed: the dispatch guard (before the insertion is
// requested) and the insertion guard (right before typing) turn the facts the hub gathered into
// no reason (go ahead) or one reason code; and the set of recognition failure codes that leave
// another route open. Pure, allocation-free and thread-safe; reasons are constant texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvo::core::take_runtime {

inline constexpr std::uint8_t kTriYes = 1;
inline constexpr std::uint8_t kTriNo = 0;
inline constexpr std::uint8_t kTriUnknown = 0xFF;

struct InsertionFacts {
  std::uint64_t queued_at = 0;  // 0 when unknown
  std::uint64_t age_ms = 0;
  bool newest_capture = false;
  bool privacy_locked = false;
  bool online_routing_unchanged = false;
  bool target_available = false;
  bool target_in_place = false;
  bool editable_fallback = false;  // when field_editable is unknown
  bool writable_fallback = false;  // when field_read_only is unknown
  bool queued = false;
  bool user_input_ok = false;
  std::uint8_t field_editable = kTriUnknown;
  std::uint8_t field_read_only = kTriUnknown;
};

// The facts from the handshake's condition bytes, one per field after the two numbers and in the
// same order (a boolean byte is true when not 0; the last two are tri-state).
InsertionFacts insertion_facts_from_bytes(std::uint64_t queued_at, std::uint64_t age_ms,
                                          const std::array<std::uint8_t, 11>& bytes);

struct DispatchFacts {
  std::uint64_t capture_target = 0;  // 0 when no target was captured
  std::uint64_t age_ms = 0;
  bool review_required = false;
  bool newest_capture = false;
  bool privacy_locked = false;
  bool online_routing_unchanged = false;
  bool application_identified = false;
  bool application_unchanged = false;
  bool target_available = false;
  bool target_in_place = false;
  bool relaxed = false;
  bool screen_locked = false;
  bool secure_field = false;
};

// None, or "newer_capture", "privacy_locked", "online_routing_changed", "target_unavailable",
// "target_moved", "secure_field", "target_not_writable", "queue_time_unavailable", "stale",
// "user_input". `relaxed` is the take's late delivery (false for the hub's own check).
std::optional<std::string_view> insertion_guard(const InsertionFacts& facts, bool relaxed);

// None, or "review_required", "newer_capture", "privacy_locked", "online_routing_changed",
// "no_capture_target", "stale" (over 45 s, or 300 s relaxed), "screen_locked", "secure_field",
// "unidentified_application", "application_changed" (ignored relaxed), "target_unavailable",
// "target_moved".
std::optional<std::string_view> dispatch_guard(const DispatchFacts& facts, bool relaxed);

// True exactly for the recoverable codes (byte for byte): another route may then be tried.
bool is_recoverable_failure_code(std::string_view code);

}  // namespace zuvo::core::take_runtime
