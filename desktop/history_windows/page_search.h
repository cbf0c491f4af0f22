#pragma once
// The History page request and what it selects: the time window of `when` at the page's UTC
// offset, the text search over local entries and account rows, whether older days must still be
// read, and the day headings and clock times of rows. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/library_rows.h"

namespace zuvo::desktop::history_windows {

enum class WhenKind : std::uint8_t { any, today, last7, last30, range };
struct HistoryWhen {
  WhenKind kind = WhenKind::any;
  std::string from;  // "%Y-%m-%d", range only
  std::string to;
  friend bool operator==(const HistoryWhen&, const HistoryWhen&) = default;
};

enum class HistoryFilter : std::uint8_t { all, favorites, attention };

struct HistoryPageRequest {
  std::string query;
  std::int32_t offset_minutes = 0;  // east of UTC
  HistoryFilter filter = HistoryFilter::all;
  std::optional<std::string> app;
  HistoryWhen when;
  bool older_days = false;
  std::optional<std::uint64_t> limit;
};

// Unix milliseconds; start inclusive, end exclusive.
struct TimeWindow {
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  bool contains(std::optional<std::int64_t> at_ms) const;
  friend bool operator==(const TimeWindow&, const TimeWindow&) = default;
};

inline constexpr std::int64_t kDayMs = 86'400'000;

// Clamped to -1080..1080.
std::int32_t clamp_offset_minutes(std::int32_t offset_minutes);
// Days are bounded by local midnight at the (clamped) offset; "today", "last7" and "last30" end
// at the next local midnight; a range runs from the start of `from` to the end of `to`, and a
// date that does not read leaves its bound open.
TimeWindow history_time_window(const HistoryWhen& when, std::int32_t offset_minutes, std::int64_t now_ms);

// Trimmed of Unicode white space and lower-cased; empty matches everything.
std::string prepare_query(std::string_view query);
bool entry_matches_search(const HistoryEntry& entry, std::string_view query);
// `lower_query` as made by `prepare_query`.
bool entry_matches_prepared(const HistoryEntry& entry, std::string_view lower_query);
bool library_row_matches_search(const AccountLibraryRow& row, const TimeWindow& window,
                                std::string_view lower_query);
std::vector<const AccountLibraryRow*> search_library_rows(std::span<const AccountLibraryRow> rows,
                                                          const HistoryPageRequest& request, std::int64_t now_ms);
bool request_has_filters(const HistoryPageRequest& request);
// `day` counts days since 1970-01-01 UTC.
bool window_reaches_before_day(const HistoryPageRequest& request, std::int64_t day, std::int64_t now_ms);

// An instant seen at a fixed UTC offset.
struct LocalTime {
  std::int64_t unix_ms = 0;
  std::int32_t offset_minutes = 0;
};
// "Today", "Yesterday" or "Mar 5, 2025", comparing the local calendar dates.
std::string day_label(LocalTime time, LocalTime today);
// "9:05 AM", "12:30 AM", "12:00 PM".
std::string clock_time_label(LocalTime time);

}  // namespace zuvo::desktop::history_windows
