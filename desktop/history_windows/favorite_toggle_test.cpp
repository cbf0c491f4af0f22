#include "desktop/history_windows/favorite_toggle.h"

#include <gtest/gtest.h>

#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/test_rows.h"

namespace zuvo::desktop::history_windows {
namespace {

using nlohmann::json;
using test::id_of;

constexpr std::int64_t kNow = 1714551630987;  // 2024-05-01T08:20:30.987Z

TEST(FavoriteToggle, TwiceRestoresTheList) {
  HistoryRows rows{test::row(1, 0, R"("text":"hi","appName":"  Mail ","exe":"C:\\Apps\\mail.exe")")};
  FavoritesStore store;
  store.items.push_back(json{{"id", "OTHER"}});
  const FavoritesStore before = store;

  ASSERT_EQ(toggle_entry_favorite(rows, store, id_of(1), std::nullopt, kNow), true);
  ASSERT_EQ(store.items.size(), 2u);
  EXPECT_EQ(store.items[0], (json{{"id", *history_id_upper(id_of(1))},
                                  {"text", "hi"},
                                  {"appName", "  Mail "},
                                  {"bundleId", nullptr},
                                  {"exe", "mail.exe"},
                                  {"date", "2024-05-01T08:20:30Z"}}));
  EXPECT_EQ(favorite_id_set(store), IdSet{id_of(1)});

  // Either case of the id names the same item.
  EXPECT_EQ(toggle_entry_favorite(rows, store, *history_id_upper(id_of(1)), std::nullopt, kNow), false);
  EXPECT_EQ(store, before);
}

TEST(FavoriteToggle, RefusalsLeaveTheListAlone) {
  HistoryRows rows{test::row(1, 0, R"("journalOwner":"acct-1")"),
                   test::row(2, 0, R"("delivery":{"state":"pending"})"),
                   test::row(3, 0, R"("delivery":{"state":"deliveredPosted","reason":"secureField"})"),
                   test::row(4, 0, R"("delivery":{"state":"notInserted","reason":"targetPrivacyUnconfirmed"})"),
                   test::row(5, 0, R"("appName":"   ")")};
  const struct {
    std::string id;
    std::optional<std::string> owner;
    std::expected<bool, FavoriteRefusal> want;
  } cases[] = {
      {id_of(1), std::nullopt, std::unexpected(FavoriteRefusal::not_found)},
      {id_of(1), "acct-2", std::unexpected(FavoriteRefusal::not_found)},
      {id_of(1), "acct-1", true},
      {id_of(9), std::nullopt, std::unexpected(FavoriteRefusal::not_found)},
      {"not-a-uuid", std::nullopt, std::unexpected(FavoriteRefusal::not_found)},
      {id_of(2), std::nullopt, std::unexpected(FavoriteRefusal::not_allowed)},
      {id_of(3), std::nullopt, std::unexpected(FavoriteRefusal::not_allowed)},
      {id_of(4), std::nullopt, std::unexpected(FavoriteRefusal::not_allowed)},
      {id_of(5), std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.owner.value_or("-"));
    FavoritesStore store;
    EXPECT_EQ(toggle_entry_favorite(rows, store, c.id, c.owner, kNow), c.want);
    EXPECT_EQ(store.items.size(), c.want.value_or(false) ? 1u : 0u);
    if (c.want.value_or(false) && c.id == id_of(5)) {
      EXPECT_EQ(store.items[0]["appName"], nullptr);
      EXPECT_EQ(store.items[0]["text"], "");
      EXPECT_EQ(store.items[0]["exe"], nullptr);
    }
  }
}

TEST(FavoriteToggle, UnreadableFavouritesRefuseEvenARemoval) {
  HistoryRows rows{test::row(1, 0)};
  FavoritesStore store;
  store.items.push_back(json{{"id", *history_id_upper(id_of(1))}});
  store.unreadable = true;
  EXPECT_EQ(toggle_entry_favorite(rows, store, id_of(1), std::nullopt, kNow),
            std::unexpected(FavoriteRefusal::unreadable));
  EXPECT_EQ(store.items.size(), 1u);
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
