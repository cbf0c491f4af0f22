#include "hub/dictation/history/history_entries.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

constexpr const char* kA = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kB = "bbbbbbbb-0000-4000-8000-000000000002";
constexpr const char* kC = "cccccccc-0000-4000-8000-000000000003";

HistoryRow entry(const char* id, std::optional<std::string> date, json extra = json::object()) {
  json e = extra;
  e["id"] = id;
  if (date) e["date"] = *date;
  return HistoryRow{true, e, *hw::history_id_upper(id), std::nullopt};
}

HistoryRow locked(const char* id) {
  return HistoryRow{false, json::object(), *hw::history_id_upper(id), json{{"id", id}, {"Ciphertext", "x"}}};
}

TEST(HistoryDeliveryState, FinishedStates) {
  struct Case {
    json delivery;
    bool finished;
  };
  const std::vector<Case> cases = {
      {json{{"state", "pending"}}, false},       {json{{"state", "attempting"}}, false},
      {json{{"state", "deliveredPosted"}}, true}, {json{{"state", "savedForReview"}}, true},
      {json{{"state", "notInserted"}}, false},   {json{{"state", "sideways"}}, false},
      {nullptr, true},
  };
  for (const auto& c : cases) {
    json e = {{"id", kA}};
    if (!c.delivery.is_null()) e["delivery"] = c.delivery;
    EXPECT_EQ(delivery_finished(e), c.finished) << c.delivery.dump();
  }
}

TEST(HistorySelections, OwnerRulesAndTextTests) {
  HistoryRows rows;
  rows.push_back(entry(kA, "2024-05-03T00:00:00Z", {{"text", "one two"}, {"journalOwner", "acct"}, {"seconds", 2}}));
  rows.push_back(entry(kB, "2024-05-02T00:00:00Z", {{"text", "   "}, {"journalOwner", 42}}));
  rows.push_back(entry(kC, "2024-05-01T00:00:00Z", {{"text", "three"}}));
  rows.push_back(locked("dddddddd-0000-4000-8000-000000000004"));

  // No owner: only rows without a text owner.
  auto none = owner_usage_samples(rows, std::nullopt);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].words, 1);
  auto mine = owner_usage_samples(rows, std::string("acct"));
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0], (UsageSample{*hw::history_json_date_ms(rows[0].entry), 2, 2.0}));

  // The blank row passes the non-empty test of the delivered texts but not the samples.
  rows[1].entry["journalOwner"] = "acct";
  rows[1].entry["journalEnvironment"] = "prod";
  rows[0].entry["journalEnvironment"] = "prod";
  auto delivered = delivered_entry_texts(rows, "acct", "prod");
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1].second, "   ");
}

TEST(HistorySelections, PendingLibrarySavesAndOpenDeliveries) {
  HistoryRows rows;
  rows.push_back(entry(kA, "2024-05-03T00:00:00Z", {{"text", "a"}, {"library", "account"}, {"librarySaved", "yes"}}));
  rows.push_back(entry(kB, "2024-05-02T00:00:00Z",
                       {{"text", "b"}, {"library", "account"}, {"delivery", {{"state", "attempting"}}}}));
  rows.push_back(entry(kC, "2024-05-01T00:00:00Z", {{"text", "c"}, {"library", "account"}, {"librarySaved", true}}));
  EXPECT_EQ(pending_library_saves(rows, std::nullopt), std::vector<std::string>{kA});
  EXPECT_EQ(open_delivery_ids(rows), std::vector<std::string>{kB});
}

TEST(HistoryMarks, ChangesDropTheSealedCopySoTheyAreSealedAgain) {
  HistoryRows rows = {entry(kA, "2024-05-03T00:00:00Z", {{"delivery", {{"state", "pending"}}}}),
                      entry(kB, "2024-05-02T00:00:00Z", {{"delivery", {{"state", "attempting"}}}})};
  for (auto& row : rows) row.sealed_copy = json::object();
  EXPECT_TRUE(mark_delivery_attempting(rows, kA, 1'714'564'800'000, 0));
  EXPECT_FALSE(rows[0].sealed_copy);
  EXPECT_FALSE(mark_delivery_attempting(rows, kB, 1'714'564'800'000, 0)) << "already attempting";
  EXPECT_TRUE(rows[1].sealed_copy);

  EXPECT_EQ(mark_cut_off_takes(rows, 1'714'564'800'000, 0), (std::vector<std::string>{kA, kB}));
  EXPECT_EQ(rows[1].entry["delivery"]["reason"], "interruptedDuringAttempt");
  EXPECT_FALSE(rows[1].sealed_copy);

  rows[1].sealed_copy = json::object();
  EXPECT_TRUE(mark_attention_dismissed(rows, kB, 1'714'564'800'000));
  EXPECT_FALSE(rows[1].sealed_copy);
  EXPECT_FALSE(mark_attention_dismissed(rows, kB, 1'714'564'800'000));
}

TEST(HistoryRowCap, CutsTheOldestAndKeepsRowsWaitingBehindUndoAndLockedRows) {
  HistoryRows rows;
  for (int i = 0; i < 2003; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    // Built in order and sorted once: adding one by one sorts the whole list each time.
    rows.push_back(entry(id, hw::local_rfc3339_millis(1'700'000'000'000 + i * 1000LL, 0)));
  }
  hw::sort_history_newest_first(rows);
  rows.push_back(locked("dddddddd-0000-4000-8000-000000000004"));
  auto cut = cut_rows_beyond_cap(rows, {});
  ASSERT_EQ(cut.size(), 4u);
  EXPECT_EQ(rows.size(), 2000u);
  EXPECT_FALSE(rows.back().readable) << "a locked row is not ours to drop";
  EXPECT_EQ(cut[0]["id"], "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(cut[3]["id"], "00000000-0000-4000-8000-000000000003");

  // A kept row raises the limit by one and is never cut.
  hw::add_history_entry(rows, cut[0]);
  auto again = cut_rows_beyond_cap(rows, {"00000000-0000-4000-8000-000000000000"});
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(rows.size(), 2001u);
}

TEST(HistoryRetentionPick, OldSettledRowsOutsideTheKeptSet) {
  const std::int64_t now = 1'714'564'800'000;
  const auto old_date = hw::local_rfc3339_millis(now - 31LL * 86'400'000, 0);
  HistoryRows rows = {entry(kA, old_date), entry(kB, old_date, {{"delivery", {{"state", "attempting"}}}}),
                      entry(kC, hw::local_rfc3339_millis(now, 0))};
  EXPECT_EQ(select_expired_rows(rows, 30, now, {}), std::vector<std::string>{kA});
  EXPECT_TRUE(select_expired_rows(rows, 30, now, {kA}).empty());
  EXPECT_TRUE(select_expired_rows(rows, 0, now, {}).empty());
}

TEST(HistoryRecordings, OnlyTheRowsOwnFileNameIsTrusted) {
  json e = {{"id", kA}, {"recording", {{"file", "AAAAAAAA-0000-4000-8000-000000000001.wav"}}}};
  EXPECT_EQ(row_recording_file(e), "AAAAAAAA-0000-4000-8000-000000000001.wav");
  e["recording"]["file"] = "../../elsewhere.wav";
  EXPECT_FALSE(row_recording_file(e));
}

TEST(HistoryLogIds, CutToEightBytesUnlessInsideACharacter) {
  EXPECT_EQ(id8("abc"), "abc");
  EXPECT_EQ(id8("aaaaaaaa-0000"), "aaaaaaaa");
  EXPECT_EQ(id8("abcdefg\xC3\xA9xyz"), "abcdefg\xC3\xA9xyz");
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
