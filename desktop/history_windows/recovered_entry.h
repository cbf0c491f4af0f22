#pragma once
// New history content from outside a finished take: the entry of a take whose audio survived in
// its spool but never finished (no text yet, its recording ready for a retry), and the record a
// compare run adds to an entry. Pure apart from `new_comparison`'s random id and clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/history_windows/history_entry.h"

namespace zuvo::desktop::history_windows {

inline constexpr std::string_view kKeptFromSavedRecordings = "kept_from_saved_recordings";
inline constexpr std::string_view kRecoveredAfterClose = "recovered_after_close";

// The take's facts from its spool.
struct RecoveryTakeFacts {
  double started_at_seconds = 0;
  std::uint32_t sample_rate = 0;  // 1..192000 taken, else 16000
  std::optional<std::string> account_scope;
  std::optional<std::string> journal_environment;
  std::optional<std::string> translate_target;
  std::optional<std::string> cloud_route;
  bool requires_local = false;
};

// None when `take_id` is not a UUID text. The time is the facts' start when at least 1 ms, else
// `fallback_ms`; `date` is written at `offset_minutes` (clamped to ±18 h).
std::optional<HistoryEntry> recovered_take_entry(std::string_view terminal, std::string_view take_id,
                                                 const std::optional<RecoveryTakeFacts>& facts,
                                                 std::uint64_t audio_bytes, std::int64_t fallback_ms,
                                                 std::int32_t offset_minutes);
std::optional<HistoryEntry> recovered_after_close_entry(std::string_view take_id,
                                                        const std::optional<RecoveryTakeFacts>& facts,
                                                        std::uint64_t audio_bytes, std::int64_t fallback_ms,
                                                        std::int32_t offset_minutes);
std::optional<HistoryEntry> kept_recording_entry(std::string_view take_id,
                                                 const std::optional<RecoveryTakeFacts>& facts,
                                                 std::uint64_t audio_bytes, std::int64_t fallback_ms,
                                                 std::int32_t offset_minutes);

// A comparison with a fresh id, dated `now_ms` in UTC ("…Z"), without a cleanup label.
Comparison new_comparison(std::string_view text, std::optional<std::string> model, std::string_view route,
                          std::uint64_t elapsed_ms, std::int64_t now_ms);
Comparison new_comparison(std::string_view text, std::optional<std::string> model, std::string_view route,
                          std::uint64_t elapsed_ms);

}  // namespace zuvo::desktop::history_windows
