#include "desktop/history_windows/history_export.h"

#include <gtest/gtest.h>

#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/page_cleanup.h"
#include "desktop/history_windows/test_rows.h"

namespace zuvo::desktop::history_windows {
namespace {

using nlohmann::json;

TEST(HistoryExport, OneBlockPerEntry) {
  const struct {
    std::string entry;
    std::string block;
  } cases[] = {
      {R"({"date":"2024-05-01T10:20:30.987+02:00","appName":"Notepad","text":"hello"})",
       "[2024-05-01T08:20:30Z] Notepad\nhello\n"},
      {R"({"date":"2024-05-01T08:20:30.987+00:00","appName":"Notepad","text":"hello"})",
       "[2024-05-01T08:20:30Z] Notepad\nhello\n"},
      {R"({"appName":"Notepad","text":"hello"})", "[] Notepad\nhello\n"},
      {R"({"date":"yesterday","appName":"  Mail  ","text":"a\nb"})", "[]   Mail  \na\nb\n"},
      {R"({"appName":"   ","text":"x"})", "[] \u2014\nx\n"},
      {R"({"appName":7})", "[] \u2014\n\n"},
      {R"({"text":"secret","delivery":{"reason":"secureField"}})",
       "[] \u2014\nThis was a password field. Zuvo doesn't keep or copy that text.\n"},
      {R"({"text":"maybe","delivery":{"reason":"targetPrivacyUnconfirmed"}})",
       "[] \u2014\nZuvo couldn't tell if this field was private, so the text is hidden and Copy is off.\n"},
      {R"({"text":"shown","reason":"secureField"})", "[] \u2014\nshown\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(history_export_line(parse_json_text(c.entry).value()), c.block);
  }
}

TEST(HistoryExport, JoinsTheOwnersReadableEntries) {
  HistoryRows rows{test::row(1, 3, R"("text":"mine","journalOwner":"acct-1")"), test::locked_row(2),
                   test::row(3, 2, R"("text":"other","journalOwner":"acct-2")"), test::row(4, 1, R"("text":"anyone")")};
  const auto [text, count] = join_export_lines(rows, std::string("acct-1"));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(text, "[2024-01-04T00:00:00Z] \u2014\nmine\n\n[2024-01-02T00:00:00Z] \u2014\nanyone\n");

  const auto signed_out = join_export_lines(rows, std::nullopt);
  EXPECT_EQ(signed_out.second, 1u);
  EXPECT_EQ(join_export_lines({}, std::nullopt), (std::pair<std::string, std::size_t>{"", 0}));
}

TEST(CleanupLabel, PartsFollowTheOutcome) {
  const struct {
    std::string fields;
    std::optional<std::string> label;
  } cases[] = {
      {R"({"cleanupApplied":true})", "AI cleanup \u00B7 Applied"},
      {R"({"cleanupApplied":true,"cleanupReason":"unchanged","cleanupResponseModel":"m1","cleanupResponseProvider":"p1"})",
       "AI cleanup \u00B7 Unchanged \u00B7 m1 \u00B7 p1"},
      {R"({"cleanupApplied":false,"cleanupReason":"too_short"})", "AI cleanup \u00B7 Kept original \u00B7 too short"},
      {R"({"cleanupApplied":false,"cleanupReason":""})", "AI cleanup \u00B7 Kept original \u00B7 "},
      {R"({"cleanupApplied":false,"cleanupResponseModel":""})", "AI cleanup \u00B7 Not applied \u00B7 "},
      {R"({"cleanupApplied":"true"})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(cleanup_label(parse_json_text(c.fields).value()), c.label);
  }
}

TEST(PageCacheKey, QueryCaseAndBlanksShareAKey) {
  HistoryPageRequest a;
  a.query = "  Hello\t";
  HistoryPageRequest b;
  b.query = "hello";
  EXPECT_EQ(history_page_cache_key(a, "acct"), history_page_cache_key(b, "acct"));
  EXPECT_NE(history_page_cache_key(b, "acct"), history_page_cache_key(b, "other"));

  HistoryPageRequest today = b;
  today.when.kind = WhenKind::today;
  EXPECT_NE(history_page_cache_key(today, ""), history_page_cache_key(b, ""));
  HistoryPageRequest r1 = b, r2 = b;
  r1.when = {WhenKind::range, "2024-01-01:", "2024-01-02"};
  r2.when = {WhenKind::range, "2024-01-01", ":2024-01-02"};
  EXPECT_NE(history_page_cache_key(r1, ""), history_page_cache_key(r2, ""));
  HistoryPageRequest east = b;
  east.offset_minutes = 60;
  EXPECT_NE(history_page_cache_key(east, ""), history_page_cache_key(b, ""));
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
