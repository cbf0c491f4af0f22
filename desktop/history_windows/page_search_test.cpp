#include "desktop/history_windows/page_search.h"

#include <gtest/gtest.h>

#include "base/time.h"
#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/page_cleanup.h"

namespace zuvo::desktop::history_windows {
namespace {

std::int64_t at(std::string_view rfc3339) { return base::parse_rfc3339(rfc3339).value(); }
HistoryEntry entry(std::string_view text) { return parse_json_text(text).value(); }

TEST(EntrySearch, MatchesTextRawTranscriptAndAppLabel) {
  const auto slack = entry(R"({"text":"See you","exe":"C:\\Apps\\slack.exe"})");
  const auto raw = entry(R"({"text":"cleaned","transcriptOrigin":{"rawTranscript":"Um, RAW words"}})");
  const auto german = entry(R"({"text":"STRASSE"})");
  struct Case {
    const HistoryEntry* entry;
    std::string_view query;
    bool matches;
  } cases[] = {
      {&slack, "  SLACK \t", true},  // the app label, not the text
      {&slack, "see", true},
      {&slack, "", true},
      {&slack, "   ", true},
      {&slack, "teams", false},
      {&raw, "raw words", true},
      {&german, "\u00DF", false},    // lower-casing, not case folding
      {&german, "strasse", true},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_matches_search(*c.entry, c.query), c.matches) << c.query;
}

TEST(TimeWindow, ComputedFromWhenAtTheOffset) {
  const std::int64_t now = at("2025-03-05T10:00:00Z");
  struct Case {
    HistoryWhen when;
    std::int32_t offset;
    TimeWindow expected;
  } cases[] = {
      {{WhenKind::any, "", ""}, 0, {}},
      {{WhenKind::today, "", ""}, 0, {at("2025-03-05T00:00:00Z"), at("2025-03-06T00:00:00Z")}},
      {{WhenKind::today, "", ""}, 60, {at("2025-03-04T23:00:00Z"), at("2025-03-05T23:00:00Z")}},
      // 10:00Z at -11:00 is still the 4th locally.
      {{WhenKind::today, "", ""}, -660, {at("2025-03-04T11:00:00Z"), at("2025-03-05T11:00:00Z")}},
      {{WhenKind::last7, "", ""}, 0, {at("2025-02-27T00:00:00Z"), at("2025-03-06T00:00:00Z")}},
      {{WhenKind::last30, "", ""}, 0, {at("2025-02-04T00:00:00Z"), at("2025-03-06T00:00:00Z")}},
      {{WhenKind::range, "2025-01-01", "2025-01-31"}, 0, {at("2025-01-01T00:00:00Z"), at("2025-02-01T00:00:00Z")}},
      {{WhenKind::range, "2025-02-30", "2025-01-31"}, 0, {std::nullopt, at("2025-02-01T00:00:00Z")}},
      // -2000 minutes is used as -18:00.
      {{WhenKind::today, "", ""}, -2000, {at("2025-03-04T18:00:00Z"), at("2025-03-05T18:00:00Z")}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(history_time_window(c.when, c.offset, now), c.expected) << static_cast<int>(c.when.kind) << " " << c.offset;
}

TEST(LibraryRowSearch, WindowBoundsAndText) {
  const TimeWindow window{at("2025-03-01T00:00:00Z"), at("2025-03-02T00:00:00Z")};
  AccountLibraryRow row;
  row.text = "Hello There";
  struct Case {
    std::optional<std::int64_t> occurred;
    TimeWindow window;
    std::string_view query;
    bool matches;
  } cases[] = {
      {at("2025-03-01T00:00:00Z"), window, "", true},   // the start is inside
      {at("2025-03-02T00:00:00Z"), window, "", false},  // the end is not
      {std::nullopt, window, "", false},
      {std::nullopt, {}, "", true},
      {at("2025-03-01T05:00:00Z"), window, "there", true},
      {at("2025-03-01T05:00:00Z"), window, "nope", false},
  };
  for (const auto& c : cases) {
    row.occurred_ms = c.occurred;
    EXPECT_EQ(library_row_matches_search(row, c.window, c.query), c.matches) << c.query;
  }
  AccountLibraryRow textless;
  EXPECT_FALSE(library_row_matches_search(textless, {}, "a"));
  EXPECT_TRUE(library_row_matches_search(textless, {}, ""));
}

TEST(LibraryRowSearch, SearchKeepsOrderAndFiltersFlagsOlderDays) {
  std::vector<AccountLibraryRow> rows(3);
  rows[0].text = "alpha";
  rows[1].text = "beta";
  rows[2].text = "alphabet";
  HistoryPageRequest request;
  request.query = " ALPHA ";
  const auto found = search_library_rows(rows, request, 0);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], &rows[0]);
  EXPECT_EQ(found[1], &rows[2]);
  EXPECT_TRUE(request_has_filters(request));
  request.query = "  ";
  EXPECT_FALSE(request_has_filters(request));
  request.when.kind = WhenKind::today;
  EXPECT_TRUE(request_has_filters(request));
}

TEST(LibraryRowSearch, WindowReachesBeforeDay) {
  HistoryPageRequest request;
  request.when = {WhenKind::range, "2025-03-01", "2025-03-09"};
  const std::int64_t day = base::days_from_civil(2025, 3, 1);
  EXPECT_FALSE(window_reaches_before_day(request, day, 0));
  EXPECT_TRUE(window_reaches_before_day(request, day + 1, 0));
  request.when = {};
  EXPECT_TRUE(window_reaches_before_day(request, day, 0));
  request.when = {WhenKind::range, "2025-03-01", "2025-03-09"};
  EXPECT_TRUE(window_reaches_before_day(request, std::numeric_limits<std::int64_t>::max(), 0));
}

TEST(DayLabel, TodayYesterdayAndDates) {
  struct Case {
    std::string_view time;
    std::string_view today;
    std::int32_t offset;
    std::string_view label;
  } cases[] = {
      {"2025-01-02T08:00:00Z", "2025-01-02T20:00:00Z", 0, "Today"},
      {"2025-01-01T23:59:59Z", "2025-01-02T00:00:00Z", 0, "Yesterday"},
      {"2024-12-31T12:00:00Z", "2025-01-01T12:00:00Z", 0, "Yesterday"},
      {"2025-01-03T12:00:00Z", "2025-01-02T12:00:00Z", 0, "Jan 3, 2025"},
      {"2025-03-05T12:00:00Z", "2025-03-20T12:00:00Z", 0, "Mar 5, 2025"},
      // 23:30Z on the 1st is 01:30 on the 2nd at +02:00.
      {"2025-01-01T23:30:00Z", "2025-01-02T12:00:00Z", 120, "Today"},
      {"2025-01-01T23:30:00Z", "2025-01-02T12:00:00Z", 0, "Yesterday"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(day_label({at(c.time), c.offset}, {at(c.today), c.offset}), c.label) << c.time;
}

TEST(ClockTimeLabel, TwelveHourClock) {
  struct Case {
    std::string_view time;
    std::int32_t offset;
    std::string_view label;
  } cases[] = {
      {"2025-01-01T00:30:00Z", 0, "12:30 AM"}, {"2025-01-01T12:00:00Z", 0, "12:00 PM"},
      {"2025-01-01T09:05:00Z", 0, "9:05 AM"},  {"2025-01-01T23:59:00Z", 0, "11:59 PM"},
      {"2025-01-01T09:05:00Z", -600, "11:05 PM"}, {"1969-12-31T23:00:00Z", 0, "11:00 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_time_label({at(c.time), c.offset}), c.label) << c.time;
}

TEST(CleanupLabel, PartsFromTheCleanupFields) {
  struct Case {
    std::string_view fields;
    std::optional<std::string> label;
  } cases[] = {
      {R"({"cleanupApplied":true})", "AI cleanup \u00B7 Applied"},
      {R"({"cleanupApplied":true,"cleanupReason":"unchanged","cleanupResponseModel":"m1","cleanupResponseProvider":"p1"})",
       "AI cleanup \u00B7 Unchanged \u00B7 m1 \u00B7 p1"},
      {R"({"cleanupApplied":false,"cleanupReason":"too_short"})", "AI cleanup \u00B7 Kept original \u00B7 too short"},
      {R"({"cleanupApplied":false,"cleanupReason":""})", "AI cleanup \u00B7 Kept original \u00B7 "},
      {R"({"cleanupApplied":false,"cleanupReason":null,"cleanupResponseModel":""})", "AI cleanup \u00B7 Not applied \u00B7 "},
      {R"({"cleanupApplied":"true"})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanup_label(entry(c.fields)), c.label) << c.fields;
}

TEST(PageCacheKey, SameForEquivalentRequestsAndDistinctOtherwise) {
  HistoryPageRequest a;
  a.query = "  Hello ";
  HistoryPageRequest b;
  b.query = "hello";
  EXPECT_EQ(history_page_cache_key(a, "v1"), history_page_cache_key(b, "v1"));
  EXPECT_EQ(history_page_cache_key(b, "v1"), "hello|any|0|v1");
  b.offset_minutes = 5000;
  EXPECT_EQ(history_page_cache_key(b, "v1"), "hello|any|1080|v1");

  HistoryPageRequest r1;
  r1.when = {WhenKind::range, "a:b", "c"};
  HistoryPageRequest r2;
  r2.when = {WhenKind::range, "a", "b:c"};
  EXPECT_NE(history_page_cache_key(r1, ""), history_page_cache_key(r2, ""));
  HistoryPageRequest today;
  today.when.kind = WhenKind::today;
  EXPECT_NE(history_page_cache_key(today, ""), history_page_cache_key(HistoryPageRequest{}, ""));
  EXPECT_NE(history_page_cache_key(b, "v1"), history_page_cache_key(b, "v2"));
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
