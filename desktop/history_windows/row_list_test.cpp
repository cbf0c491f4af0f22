#include "desktop/history_windows/row_list.h"

#include <string>

#include <gtest/gtest.h>

#include "desktop/history_windows/test_rows.h"

namespace zuvo::desktop::history_windows {
namespace {
using test::id_of;
using test::row;

const std::string kMixed = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(RowList, FindAddPutRemove) {
  HistoryRows rows = {test::locked_row(9)};
  auto entry = row(1, 1, R"("delivery":{"state":"attempting"})").entry;
  entry["id"] = kMixed;
  EXPECT_TRUE(add_history_entry(rows, entry));
  EXPECT_FALSE(add_history_entry(rows, entry));
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_NE(find_named_record(rows, "0F8FAD5B-D9CB-469F-A165-70867728950E"), nullptr);
  EXPECT_EQ(find_named_record(rows, kMixed.substr(0, 35)), nullptr);
  EXPECT_EQ(find_named_record(rows, id_of(9)), nullptr);
  EXPECT_TRUE(history_has_row(rows, id_of(9)));

  rows[0].sealed_copy = nlohmann::json::object();
  entry["delivery"]["state"] = "deliveredPosted";
  EXPECT_TRUE(put_history_entry(rows, entry));  // was attempting: replaced
  EXPECT_FALSE(rows[0].sealed_copy);
  entry["text"] = "later";
  EXPECT_FALSE(put_history_entry(rows, entry));  // settled: kept
  EXPECT_FALSE(find_named_record(rows, kMixed)->contains("text"));
  EXPECT_TRUE(put_history_entry(rows, row(2, 5).entry));  // unknown: added, and sorted first
  EXPECT_EQ(rows[0].id, *history_id_upper(id_of(2)));

  // A change in place drops the sealed copy, so the write seals the changed entry.
  rows[0].sealed_copy = nlohmann::json::object();
  ASSERT_NE(entry_to_change(rows, id_of(2)), nullptr);
  EXPECT_FALSE(rows[0].sealed_copy);
  EXPECT_EQ(entry_to_change(rows, id_of(9)), nullptr) << "a locked row is never changed";

  EXPECT_FALSE(remove_history_entry(rows, id_of(9)));
  EXPECT_EQ(rows.size(), 3u);
  auto removed = remove_history_entry(rows, kMixed);
  ASSERT_TRUE(removed);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_FALSE(add_history_entry(rows, nlohmann::json{{"id", "nope"}}));
}

TEST(RowList, BatchRetentionAndOwners) {
  HistoryRows rows = {row(1, 1, R"("text":"a","journalOwner":"me","engine":"e")"), row(2, 2, R"("journalOwner":"you")")};
  rows[0].sealed_copy = nlohmann::json::object();
  HistoryBatch batch;
  batch.entries = {row(3, 3).entry, row(1, 9).entry};
  batch.text_updates = {{*history_id_upper(id_of(1)), "new words here"}, {id_of(8), "x"}};
  apply_history_batch(rows, batch);
  ASSERT_EQ(rows.size(), 3u);
  const auto* first = find_named_record(rows, id_of(1));
  EXPECT_EQ((*first)["text"], "new words here");
  EXPECT_EQ((*first)["words"], 3);
  EXPECT_EQ((*first)["engine"], "e");
  EXPECT_EQ(journal_owner_entry_ids(rows, "me"), std::vector<std::string>{id_of(1)});

  const std::int64_t jan10 = 1'704'844'800'000;
  EXPECT_TRUE(retention_candidate_ids(rows, 0, jan10, {}).empty());
  EXPECT_EQ(retention_candidate_ids(rows, 6, jan10, {}), (std::vector<std::string>{id_of(2), id_of(1)}));
  EXPECT_EQ(retention_candidate_ids(rows, 7, jan10, {}), (std::vector<std::string>{id_of(1)}));  // 2 at the cutoff
  EXPECT_EQ(retention_candidate_ids(rows, 6, jan10, {id_of(2)}), (std::vector<std::string>{id_of(1)}));

  const auto context = spool_replay_context(HistoryRows{rows[0], test::locked_row(7)});
  EXPECT_EQ(context.known_ids, (std::set<std::string>{rows[0].id, *history_id_upper(id_of(7))}));
  EXPECT_EQ(context.history_ids, context.known_ids);
}

HistoryRows library_rows(int count) {
  HistoryRows rows;
  for (int i = 0; i < count; ++i) {
    // One second apart: entry 0 is the oldest.
    rows.push_back(row(i, 0,
                       fmt::format(R"("date":"2024-01-01T00:{:02d}:{:02d}.000+00:00","text":"words","library":"account",)"
                                   R"("librarySaved":true,"delivery":{{"state":"deliveredPosted"}})",
                                   i / 60, i % 60)));
  }
  sort_history_newest_first(rows);
  return rows;
}

TEST(RowList, TrimToTheEntryLimit) {
  const HistoryRows rows = library_rows(2050);
  auto selected = trim_history_ids(rows, std::nullopt, {});
  ASSERT_EQ(selected.size(), 50u);
  IdSet oldest;
  for (int i = 0; i < 50; ++i) oldest.insert(id_of(i));
  EXPECT_EQ(IdSet(selected.begin(), selected.end()), oldest);

  IdSet favourites;
  for (int i = 0; i < 10; ++i) favourites.insert(id_of(i));
  selected = trim_history_ids(rows, favourites, {});
  ASSERT_EQ(selected.size(), 50u);
  for (const auto& id : selected) EXPECT_FALSE(favourites.contains(id));

  HistoryRows local;
  for (int i = 0; i < 2500; ++i) local.push_back(row(i, i / 100, R"("text":"mine")"));
  EXPECT_TRUE(trim_history_ids(local, std::nullopt, {}).empty());

  // More protected rows than the limit: nothing is removed.
  HistoryRows pending;
  for (int i = 0; i < 2100; ++i) pending.push_back(row(i, 0, R"("delivery":{"state":"pending"},"library":"x")"));
  EXPECT_TRUE(trim_history_ids(pending, std::nullopt, {}).empty());
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
