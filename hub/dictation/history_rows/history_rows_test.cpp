#include "hub/dictation/history_rows/history_rows.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {
namespace {

HistoryRow plain_row() {
  HistoryRow r;
  r.id = "d1";
  r.time = "9:41 AM";
  r.app = "Notes";
  r.text = "hello \"there\"";
  return r;
}

TEST(HistoryRow, WritesEveryKeyInOrder) {
  HistoryRow bare = plain_row();
  HistoryRow full = plain_row();
  full.at_ms = -5;
  full.heading = "Today";
  full.glyph = "N";
  full.app_known = true;
  full.icon = "data:icon";
  full.artwork = "art1";
  full.device_glyph = "phone";
  full.copy = full.edit = full.versions = full.recording = full.account_recording = true;
  full.original = "helo";
  full.progress = "Uploading";
  full.notice = "Kept on this PC";
  full.cleanup_label = "Cleaned up";
  full.retry = HistoryRetry{"Retry", false, true, "Try again", std::nullopt};
  full.attention = HistoryAttention{"Not typed", "Copied instead", true};
  full.favorite = HistoryFavorite{true, true, "Favorite", "Keep it"};
  const std::pair<HistoryRow, const char*> cases[] = {
      {bare,
       R"({"id":"d1","time":"9:41 AM","atMs":null,"app":"Notes","heading":null,"glyph":null,"appKnown":false,)"
       R"("icon":null,"artwork":null,"deviceGlyph":null,"text":"hello \"there\"","copy":false,"edit":false,)"
       R"("original":null,"versions":false,"recording":false,"accountRecording":false,"progress":null,)"
       R"("notice":null,"retry":null,"attention":null,"favorite":null})"},
      {full,
       R"({"id":"d1","time":"9:41 AM","atMs":-5,"app":"Notes","heading":"Today","glyph":"N","appKnown":true,)"
       R"("icon":"data:icon","artwork":"art1","deviceGlyph":"phone","text":"hello \"there\"","copy":true,)"
       R"("edit":true,"original":"helo","versions":true,"recording":true,"accountRecording":true,)"
       R"("progress":"Uploading","notice":"Kept on this PC","cleanupLabel":"Cleaned up",)"
       R"("retry":{"label":"Retry","running":false,"enabled":true,"help":"Try again","problem":null},)"
       R"("attention":{"chip":"Not typed","detail":"Copied instead","copy":true},)"
       R"("favorite":{"on":true,"enabled":true,"label":"Favorite","help":"Keep it"}})"},
  };
  for (const auto& [row, want] : cases) {
    std::string out;
    write_history_row(out, row);
    EXPECT_EQ(out, want);
  }
  RecentDictations recent{{HistoryGroup{"Today", {}}}, {{"b", "2"}, {"a", "1"}}};
  EXPECT_EQ(base::codec::write_json(recent), R"({"groups":[{"title":"Today","rows":[]}],"artworks":{"a":"1","b":"2"}})");
}

TEST(HistoryPageAsk, ReadsWithDefaults) {
  HistoryPageAsk full;
  full.query = "lunch";
  full.offset_minutes = -480;
  full.filter = HistoryFilter::favorites;
  full.app = "Mail";
  full.when = make_tagged<When, WhenKind::range>(WhenRange{"2024-01-01", "2024-01-31"});
  full.older_days = true;
  full.limit = 50;
  HistoryPageAsk attention;
  attention.filter = HistoryFilter::attention;
  HistoryPageAsk today;
  today.when = make_tagged<When, WhenKind::today>();
  const std::pair<const char*, HistoryPageAsk> cases[] = {
      {"{}", HistoryPageAsk{}},
      {R"({"limit":null,"app":null,"page":3})", HistoryPageAsk{}},
      {R"({"filter":{"attention":null}})", attention},
      {R"({"when":{"kind":"today"}})", today},
      {R"({"query":"lunch","offsetMinutes":-480,"filter":"favorites","app":"Mail",)"
       R"("when":{"kind":"range","from":"2024-01-01","to":"2024-01-31"},"olderDays":true,"limit":50})",
       full},
      {R"(["lunch",-480,"favorites","Mail",["range","2024-01-01","2024-01-31"],true,50])", full},
      {R"([])", HistoryPageAsk{}},
  };
  for (const auto& [text, want] : cases) {
    auto got = read_history_page_ask(nlohmann::json::parse(text));
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().text();
    EXPECT_EQ(*got, want) << text;
  }
}

TEST(HistoryPageAsk, Refusals) {
  const std::pair<const char*, std::string> cases[] = {
      {R"({"limit":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"limit":2.5})", "invalid type: floating point `2.5`, expected u64"},
      {R"({"query":null})", "invalid type: unit value, expected a string"},
      {R"({"offsetMinutes":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"filter":"Favorites"})", "unknown variant `Favorites`, expected one of `all`, `favorites`, `attention`"},
      {R"({"filter":{"all":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"olderDays":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"when":{"kind":"week"}})",
       "unknown variant `week`, expected one of `any`, `today`, `last7`, `last30`, `range`"},
      {R"("lunch")", "invalid type: string \"lunch\", expected struct HistoryPageAsk"},
  };
  for (const auto& [text, message] : cases) {
    auto got = read_history_page_ask(nlohmann::json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
  EXPECT_EQ(base::codec::read_json_text<HistoryPageAsk>(R"({"query":"a","query":"b"})").error().message,
            "duplicate field `query`");
}

}  // namespace
}  // namespace zuvo::hub::dictation
