#include "desktop/history_windows/page_builder.h"

#include <gtest/gtest.h>

#include "base/time.h"
#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/test_rows.h"

namespace zuvo::desktop::history_windows {
namespace {

using nlohmann::json;
using test::id_of;

HistoryRow entry_row(int n, const std::string& date, const std::string& members) {
  std::string text = R"({"id":")" + id_of(n) + R"(")";
  if (!date.empty()) text += R"(,"date":")" + date + R"(")";
  if (!members.empty()) text += "," + members;
  return HistoryRow{true, parse_json_text(text + "}").value(), *history_id_upper(id_of(n)), std::nullopt};
}

std::vector<std::string> titles(const HistoryPage& page) {
  std::vector<std::string> out;
  for (const auto& g : page.groups) out.push_back(g.title + ":" + std::to_string(g.rows.size()));
  return out;
}

struct PageBuilder : ::testing::Test {
  std::int64_t now = base::parse_rfc3339("2025-03-05T15:00:00Z").value();
  HistoryRows rows;
  HistoryPageInputs inputs;
  HistoryPageRequest request;
  HistoryLibraryContext library;
  HistoryPage build() {
    inputs.entries = rows;
    return build_history_page(inputs, request, library, now);
  }
};

TEST_F(PageBuilder, SmallFixtureAsJson) {
  rows.push_back(entry_row(1, "2025-03-05T14:00:00Z", R"("text":"Hello","exe":"C:\\x\\slack.exe")"));
  rows.push_back(entry_row(2, "2025-03-04T08:30:00Z",
                           R"("text":"Not typed","appName":"Notes","delivery":{"state":"notInserted"})"));
  inputs.delivery_notice = [](const HistoryEntry&) { return std::string("It was not typed."); };
  const std::string expected = R"({"groups":[)"
      R"({"title":"Today","rows":[{"id":"00000000-0000-4000-8000-000000000001","time":"2:00 PM","atMs":1741183200000,)"
      R"("app":"Slack","heading":null,"glyph":null,"appKnown":true,"icon":"C:\\x\\slack.exe","artwork":null,)"
      R"("deviceGlyph":null,"text":"Hello","copy":true,"edit":true,"original":null,"versions":false,"recording":false,)"
      R"("accountRecording":false,"progress":null,"notice":null,"retry":null,"attention":null,)"
      R"("favorite":{"on":false,"enabled":true,"label":"Favorite","help":"Add to favorites"}}]},)"
      R"({"title":"Yesterday","rows":[{"id":"00000000-0000-4000-8000-000000000002","time":"8:30 AM","atMs":1741077000000,)"
      R"("app":"Notes","heading":null,"glyph":null,"appKnown":true,"icon":null,"artwork":null,)"
      R"("deviceGlyph":null,"text":"Not typed","copy":true,"edit":true,"original":null,"versions":false,"recording":false,)"
      R"("accountRecording":false,"progress":null,"notice":null,"retry":null,)"
      R"("attention":{"chip":"Not typed","detail":"It was not typed.","copy":true},)"
      R"("favorite":{"on":false,"enabled":true,"label":"Favorite","help":"Add to favorites"}}]}],)"
      R"("olderDays":false,"more":false,"count":2,"empty":null,"others":null,"filter":"all",)"
      R"("filters":[{"value":"all","label":"All","count":0},{"value":"favorites","label":"Favorites","count":0},)"
      R"({"value":"attention","label":"Needs attention","count":1}],"app":null,)"
      R"("apps":[{"value":"Notes","label":"Notes","count":1,"appKnown":true,"icon":null},)"
      R"({"value":"Slack","label":"Slack","count":1,"appKnown":true,"icon":"C:\\x\\slack.exe"}],)"
      R"("picker":null,"favoritesProblem":null,"newFavorite":false,"undo":null,"artworks":{}})";
  EXPECT_EQ(history_page_json(build()).dump(), expected);
}

TEST_F(PageBuilder, OwnersEnvironmentsAndPendingDeletions) {
  rows.push_back(entry_row(1, "2025-03-05T10:00:00Z", R"("text":"mine","journalOwner":"me","journalEnvironment":"prod")"));
  rows.push_back(entry_row(2, "2025-03-05T09:00:00Z", R"("text":"theirs","journalOwner":"them")"));
  rows.push_back(entry_row(3, "2025-03-05T08:00:00Z", R"("text":"nobody's","delivery":{"state":"notInserted"})"));
  rows.push_back(test::locked_row(4));
  inputs.journal_owner = "me";
  auto page = build();
  EXPECT_EQ(page.count, 2u);
  EXPECT_EQ(page.others, "Some dictations are saved on this PC for another account. Nothing was deleted.");

  inputs.journal_environment = "prod";
  page = build();
  EXPECT_EQ(page.count, 1u);  // only the stamped entry of this account and environment
  EXPECT_FALSE(page.others);

  inputs.journal_environment.reset();
  inputs.pending_deletions = {id_of(3), id_of(1)};
  page = build();
  EXPECT_EQ(page.count, 0u);
  EXPECT_TRUE(page.apps.empty());
  EXPECT_EQ(page.filters.size(), 2u);  // no attention chip: the pending entry does not count
  EXPECT_EQ(page.undo, "2 dictations deleted");
  inputs.pending_deletions = {id_of(3)};
  EXPECT_EQ(build().undo, "Dictation deleted");
}

TEST_F(PageBuilder, LimitsGroupsAndEmptyStates) {
  rows.push_back(entry_row(1, "2025-03-05T10:00:00Z", R"("text":"a")"));
  rows.push_back(entry_row(2, "2025-03-01T10:00:00Z", R"("text":"b")"));
  rows.push_back(entry_row(3, "2025-03-05T09:00:00Z", R"("text":"c")"));  // out of order in the file
  rows.push_back(entry_row(4, "", R"("text":"d")"));
  EXPECT_EQ(titles(build()), (std::vector<std::string>{"Today:2", "Mar 1, 2025:1", "Earlier:1"}));

  request.limit = 0;
  auto page = build();
  EXPECT_TRUE(page.groups.empty());
  EXPECT_EQ(page.count, 4u);
  EXPECT_TRUE(page.more);
  EXPECT_FALSE(page.empty);
  request.limit = 4;
  EXPECT_FALSE(build().more);
  request.limit.reset();

  request.query = " nothing ";
  EXPECT_EQ(build().empty, (HistoryEmptyState{"No dictations match.", std::nullopt, "Clear filters"}));
  request.query.clear();
  request.when = {WhenKind::today, "", ""};
  EXPECT_EQ(titles(build()), (std::vector<std::string>{"Today:2"}));
  request.when = {};
  request.app = "Dictation";
  EXPECT_EQ(build().count, 4u);
  request.app = "dictation";  // compared byte for byte
  EXPECT_EQ(build().count, 0u);
  request.app.reset();

  rows.clear();
  EXPECT_EQ(build().empty, (HistoryEmptyState{"Nothing here yet", "Everything you dictate shows up here.", std::nullopt}));
}

TEST_F(PageBuilder, OffsetIsClamped) {
  rows.push_back(entry_row(1, "2025-03-05T05:00:00Z", R"("text":"a")"));
  request.offset_minutes = 2000;  // used as +18:00: 23:00 on the 5th
  auto page = build();
  EXPECT_EQ(page.groups.at(0).rows.at(0).time, "11:00 PM");
  request.offset_minutes = 1080;
  EXPECT_EQ(history_page_json(build()), history_page_json(page));
}

TEST_F(PageBuilder, LibraryModesMergeAndPicker) {
  rows.push_back(entry_row(1, "2025-03-05T10:00:00Z", R"("text":"local","delivery":{"state":"uncertain"})"));
  library.account = "acc";
  library.library_label = "Account library";
  library.rows.push_back(*read_account_library_row(json::parse(
      R"({"entity":"history:)" + id_of(1) + R"(","generation":"1","text":"local","occurredAt":"2025-03-05T10:00:00Z"})")));
  library.rows.push_back(*read_account_library_row(
      json::parse(R"({"entity":"history:x","generation":"1","text":"phone","occurredAt":"2025-03-05T12:00:00Z"})")));
  library.rows.push_back(*read_account_library_row(json::parse(R"({"entity":"favorite:y","generation":"1","text":"fav"})")));

  auto page = build();  // mode all: the held entry once, as its local row
  ASSERT_EQ(titles(page), (std::vector<std::string>{"Today:2", "Saved:1"}));
  EXPECT_EQ(page.groups[0].rows[0].id, "library:history:x");
  EXPECT_EQ(page.groups[0].rows[1].id, id_of(1));
  ASSERT_TRUE(page.picker);
  EXPECT_EQ(page.picker->shown, "all");
  EXPECT_EQ(page.picker->label, "All libraries");
  EXPECT_EQ(page.picker->options.size(), 3u);

  library.saved_choice = SavedLibraryChoice{"acc", LibraryMode::library};
  request.filter = HistoryFilter::attention;
  page = build();
  EXPECT_EQ(page.filter, HistoryFilter::all);
  EXPECT_EQ(page.count, 3u);
  EXPECT_EQ(page.filters.size(), 2u);
  EXPECT_TRUE(page.apps.empty());
  EXPECT_EQ(page.picker->label, "Account library");

  request.filter = HistoryFilter::favorites;
  page = build();
  EXPECT_TRUE(page.new_favorite);
  EXPECT_EQ(page.count, 1u);  // the favourite marker
  library.rows.pop_back();
  EXPECT_EQ(build().empty, (HistoryEmptyState{"No favorites yet.", std::nullopt, std::nullopt}));

  library.saved_choice = SavedLibraryChoice{"someone else", LibraryMode::this_device};
  request.filter = HistoryFilter::all;
  EXPECT_EQ(build().picker->shown, "all");
  library.saved_choice = SavedLibraryChoice{"acc", LibraryMode::this_device};
  EXPECT_EQ(build().count, 1u);

  inputs.pending_deletions = {"history:x"};
  library.saved_choice.reset();
  EXPECT_EQ(build().count, 1u);
}

TEST_F(PageBuilder, SameTitleTwiceWhenTheOrderReturnsToIt) {
  rows.push_back(entry_row(1, "", R"("text":"undated")"));
  library.account = "acc";
  library.rows.push_back(*read_account_library_row(json::parse(R"({"entity":"favorite:f","generation":"1","text":"f"})")));
  library.rows.push_back(*read_account_library_row(json::parse(R"({"entity":"history:h","generation":"1","text":"h"})")));
  EXPECT_EQ(titles(build()), (std::vector<std::string>{"Earlier:1", "Saved:1", "Earlier:1"}));
}

TEST_F(PageBuilder, DayGroupsFollowTheOffset) {
  rows.push_back(entry_row(1, "2025-03-05T10:00:00Z", R"("text":"a")"));
  rows.push_back(entry_row(2, "2025-03-05T09:00:00Z", R"("text":"b")"));
  library.account = "acc";
  library.rows.push_back(*read_account_library_row(
      json::parse(R"({"entity":"history:z","generation":"1","text":"z","occurredAt":"2025-03-05T09:30:00Z"})")));
  request.offset_minutes = -570;  // -09:30: 09:30Z is midnight of the 5th, 09:00Z is still the 4th
  EXPECT_EQ(titles(build()), (std::vector<std::string>{"Today:2", "Yesterday:1"}));
  library.rows[0].occurred_ms = base::parse_rfc3339("2025-03-05T09:15:00Z").value();
  EXPECT_EQ(titles(build()), (std::vector<std::string>{"Today:1", "Yesterday:2"}));
}

TEST_F(PageBuilder, FavouritesUnreadableRaisesTheProblem) {
  library.favorites_unreadable = true;
  EXPECT_EQ(build().favorites_problem, "Couldn\u2019t read your favorites. Your file is safe.");
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
