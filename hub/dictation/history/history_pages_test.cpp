#include "hub/dictation/history/history_pages.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::history {
namespace {

namespace hw = desktop::history_windows;
using nlohmann::json;

hw::HistoryPage page_of(std::vector<std::pair<std::string, int>> days) {
  hw::HistoryPage page;
  int n = 0;
  for (auto& [title, rows] : days) {
    hw::HistoryPageGroup group{title, {}};
    for (int i = 0; i < rows; ++i) {
      hw::HistoryPageRow row;
      row.id = "row-" + std::to_string(n++);
      group.rows.push_back(row);
    }
    page.groups.push_back(std::move(group));
  }
  page.artworks["windows:writer.exe"] = "data:image/png;base64,AA==";
  return page;
}

// (title, ids) per group of a recent answer.
std::vector<std::pair<std::string, std::vector<std::string>>> shape(const json& recent) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& group : recent["groups"]) {
    std::vector<std::string> ids;
    for (const auto& row : group["rows"]) ids.push_back(row["id"]);
    out.emplace_back(group["title"], ids);
  }
  return out;
}

TEST(RecentRows, TheNewestRowsKeepTheirDayGroups) {
  const auto page = page_of({{"Today", 2}, {"Yesterday", 4}});
  using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;
  struct Case {
    std::uint32_t count;
    Shape want;
  };
  const Case cases[] = {
      {0, {}},
      {1, {{"Today", {"row-0"}}}},
      {3, {{"Today", {"row-0", "row-1"}}, {"Yesterday", {"row-2"}}}},
      {50, {{"Today", {"row-0", "row-1"}}, {"Yesterday", {"row-2", "row-3", "row-4", "row-5"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const json recent = recent_history_rows(c.count, page);
    EXPECT_EQ(shape(recent), c.want);
    EXPECT_EQ(recent["artworks"], (json{{"windows:writer.exe", "data:image/png;base64,AA=="}}));
  }
}

TEST(PageRequest, TheAskIsPassedWhole) {
  HistoryPageAsk ask;
  ask.query = "  Notes ";
  ask.offset_minutes = -300;
  ask.filter = HistoryFilter::attention;
  ask.app = "Writer";
  ask.when.content.emplace<4>(WhenRange{"2025-03-01", "2025-03-05"});
  ask.older_days = true;
  ask.limit = 20;
  const auto request = page_request_of(ask);
  EXPECT_EQ(request.query, "  Notes ");
  EXPECT_EQ(request.offset_minutes, -300);
  EXPECT_EQ(request.filter, hw::HistoryFilter::attention);
  EXPECT_EQ(request.app, "Writer");
  EXPECT_EQ(request.when, (hw::HistoryWhen{hw::WhenKind::range, "2025-03-01", "2025-03-05"}));
  EXPECT_TRUE(request.older_days);
  EXPECT_EQ(request.limit, 20u);

  HistoryPageAsk today;
  today.when.content.emplace<1>();
  EXPECT_EQ(page_request_of(today).when.kind, hw::WhenKind::today);
  EXPECT_EQ(page_request_of(HistoryPageAsk{}).when.kind, hw::WhenKind::any);
  EXPECT_FALSE(page_request_of(HistoryPageAsk{}).limit);
}

TEST(PageAnswer, OffHistoryServesNoPage) {
  HistoryOwner off;
  EXPECT_EQ(serve_history_page(off, {}).error(), "unavailable");
  EXPECT_EQ(serve_recent_rows(off, 5, 0).error(), "unavailable");
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
