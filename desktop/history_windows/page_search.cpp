#include "desktop/history_windows/page_search.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "base/time.h"
#include "desktop/history_windows/app_labels.h"
#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t local_day(LocalTime t) {
  return floor_div(t.unix_ms + std::int64_t{clamp_offset_minutes(t.offset_minutes)} * kMinuteMs, kDayMs);
}

std::int64_t saturating_day_start(std::int64_t day) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (day > kMax / kDayMs) return kMax;
  if (day < kMin / kDayMs) return kMin;
  return day * kDayMs;
}

std::optional<std::int64_t> parse_day(std::string_view text) {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i = 0; i < 10; ++i) {
    if (i == 4 || i == 7) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (i < 4) year = year * 10 + digit;
    else if (i < 7) month = month * 10 + digit;
    else day = day * 10 + digit;
  }
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  const std::int64_t days = base::days_from_civil(year, month, day);
  if (base::civil_from_days(days).day != day) return std::nullopt;  // Feb 30 and the like
  return days;
}

bool contains_text(const std::string* text, std::string_view lower_query) {
  return text != nullptr && lower_text(*text).find(lower_query) != std::string::npos;
}

}  // namespace

bool TimeWindow::contains(std::optional<std::int64_t> at_ms) const {
  if (!start && !end) return true;
  if (!at_ms) return false;
  return (!start || *at_ms >= *start) && (!end || *at_ms < *end);
}

std::int32_t clamp_offset_minutes(std::int32_t offset_minutes) { return std::clamp(offset_minutes, -1080, 1080); }

TimeWindow history_time_window(const HistoryWhen& when, std::int32_t offset_minutes, std::int64_t now_ms) {
  const std::int64_t offset_ms = std::int64_t{clamp_offset_minutes(offset_minutes)} * kMinuteMs;
  const std::int64_t today = floor_div(now_ms + offset_ms, kDayMs);
  const auto midnight = [&](std::int64_t day) { return day * kDayMs - offset_ms; };
  switch (when.kind) {
    case WhenKind::any:
      return {};
    case WhenKind::today:
      return {midnight(today), midnight(today + 1)};
    case WhenKind::last7:
      return {midnight(today - 6), midnight(today + 1)};
    case WhenKind::last30:
      return {midnight(today - 29), midnight(today + 1)};
    case WhenKind::range: {
      TimeWindow window;
      if (const auto from = parse_day(when.from)) window.start = midnight(*from);
      if (const auto to = parse_day(when.to)) window.end = midnight(*to + 1);
      return window;
    }
  }
  return {};
}

std::string prepare_query(std::string_view query) { return lower_text(trim_text(query)); }

bool entry_matches_search(const HistoryEntry& entry, std::string_view query) {
  return entry_matches_prepared(entry, prepare_query(query));
}

bool entry_matches_prepared(const HistoryEntry& entry, std::string_view lower_query) {
  if (lower_query.empty()) return true;
  if (contains_text(text_member(entry, "text"), lower_query)) return true;
  if (const nlohmann::json* origin = object_member(entry, "transcriptOrigin")) {
    if (contains_text(text_member(*origin, "rawTranscript"), lower_query)) return true;
  }
  const auto label = entry_app_label(entry);
  return label && lower_text(*label).find(lower_query) != std::string::npos;
}

bool library_row_matches_search(const AccountLibraryRow& row, const TimeWindow& window, std::string_view lower_query) {
  if (!window.contains(row.occurred_ms)) return false;
  if (lower_query.empty()) return true;
  return row.text && lower_text(*row.text).find(lower_query) != std::string::npos;
}

std::vector<const AccountLibraryRow*> search_library_rows(std::span<const AccountLibraryRow> rows,
                                                          const HistoryPageRequest& request, std::int64_t now_ms) {
  const std::string query = prepare_query(request.query);
  const TimeWindow window = history_time_window(request.when, request.offset_minutes, now_ms);
  std::vector<const AccountLibraryRow*> out;
  for (const AccountLibraryRow& row : rows)
    if (library_row_matches_search(row, window, query)) out.push_back(&row);
  return out;
}

bool request_has_filters(const HistoryPageRequest& request) {
  return !trim_text(request.query).empty() || request.when.kind != WhenKind::any;
}

bool window_reaches_before_day(const HistoryPageRequest& request, std::int64_t day, std::int64_t now_ms) {
  const TimeWindow window = history_time_window(request.when, request.offset_minutes, now_ms);
  return !window.start || *window.start < saturating_day_start(day);
}

std::string day_label(LocalTime time, LocalTime today) {
  const std::int64_t day = local_day(time);
  const std::int64_t now_day = local_day(today);
  if (day == now_day) return "Today";
  if (day == now_day - 1) return "Yesterday";
  static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto date = base::civil_from_days(day);
  return fmt::format("{} {}, {}", kMonths[date.month - 1], date.day, date.year);
}

std::string clock_time_label(LocalTime time) {
  const std::int64_t local_ms = time.unix_ms + std::int64_t{clamp_offset_minutes(time.offset_minutes)} * kMinuteMs;
  const std::int64_t seconds = floor_div(local_ms, 1000) - floor_div(local_ms, kDayMs) * 86'400;
  const std::int64_t hour24 = seconds / 3600;
  const std::int64_t hour = hour24 % 12 == 0 ? 12 : hour24 % 12;
  return fmt::format("{}:{:02d} {}", hour, (seconds % 3600) / 60, hour24 < 12 ? "AM" : "PM");
}

}  // namespace zuvo::desktop::history_windows
