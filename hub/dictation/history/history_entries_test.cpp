#include "hub/dictation/history/history_entries.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

constexpr const char* kA = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kB = "bbbbbbbb-0000-4000-8000-000000000002";
constexpr const char* kC = "cccccccc-0000-4000-8000-000000000003";

HistoryItem entry(const char* id, std::optional<std::string> date, json extra = json::object()) {
  json e = extra;
  e["id"] = id;
  if (date) e["date"] = *date;
  return HistoryItem::of(e);
}

std::vector<std::string> ids(const HistoryRows& rows) {
  std::vector<std::string> out;
  for (const auto& item : rows) out.push_back(item.object ? history_json_id(*item.object) : "opaque");
  return out;
}

TEST(HistoryEntryOrder, NewestFirstByInstantWithUndatedAndOpaqueLastInTheirOrder) {
  HistoryRows rows;
  rows.push_back(HistoryItem{std::nullopt, "sealed"});
  rows.push_back(entry(kA, std::nullopt));
  rows.push_back(entry(kB, "2024-05-01T12:00:00+02:00"));  // 10:00 UTC
  rows.push_back(entry(kC, "2024-05-01T11:00:00Z"));
  rows.push_back(entry("dddddddd-0000-4000-8000-000000000004", "not a date"));
  sort_history_entries(rows);
  EXPECT_EQ(ids(rows), (std::vector<std::string>{kC, kB, "opaque", kA, "dddddddd-0000-4000-8000-000000000004"}));
}

TEST(HistoryEntryOrder, EqualDatesKeepInsertionOrder) {
  HistoryRows rows;
  ASSERT_TRUE(add_history_entry(rows, *entry(kB, "2024-05-01T11:00:00Z").object));
  ASSERT_TRUE(add_history_entry(rows, *entry(kA, "2024-05-01T11:00:00Z").object));
  EXPECT_FALSE(add_history_entry(rows, *entry(kA, "2024-06-01T11:00:00Z").object)) << "an id is taken once";
  EXPECT_FALSE(add_history_entry(rows, json{{"id", "take-1"}})) << "not a UUID";
  EXPECT_EQ(ids(rows), (std::vector<std::string>{kB, kA}));
}

TEST(HistoryDeliveryState, ClassesOfStates) {
  struct Case {
    json delivery;
    std::optional<DeliveryStateCode> state;
    bool in_flight;
    bool finished;
  };
  const std::vector<Case> cases = {
      {json{{"state", "pending"}}, DeliveryStateCode::pending, true, false},
      {json{{"state", "attempting"}}, DeliveryStateCode::attempting, true, false},
      {json{{"state", "deliveredPosted"}}, DeliveryStateCode::deliveredPosted, false, true},
      {json{{"state", "notInserted"}}, DeliveryStateCode::notInserted, false, false},
      {json{{"state", "sideways"}}, DeliveryStateCode::other, false, false},
      {json{{"state", 3}}, std::nullopt, false, true},
      {nullptr, std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    json e = {{"id", kA}};
    if (!c.delivery.is_null()) e["delivery"] = c.delivery;
    auto state = history_delivery_state(e);
    EXPECT_EQ(state, c.state) << c.delivery.dump();
    EXPECT_EQ(delivery_in_flight(state), c.in_flight) << c.delivery.dump();
    EXPECT_EQ(delivery_finished(state), c.finished) << c.delivery.dump();
  }
}

TEST(HistorySelections, OwnerRulesAndTextTests) {
  HistoryRows rows;
  rows.push_back(entry(kA, "2024-05-03T00:00:00Z", {{"text", "one two"}, {"journalOwner", "acct"}, {"seconds", 2}}));
  rows.push_back(entry(kB, "2024-05-02T00:00:00Z", {{"text", "   "}, {"journalOwner", 42}}));
  rows.push_back(entry(kC, "2024-05-01T00:00:00Z", {{"text", "three"}}));
  rows.push_back(HistoryItem{std::nullopt, "sealed"});

  // No owner: only rows without a text owner.
  auto none = owner_usage_samples(rows, std::nullopt);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].words, 1);
  auto mine = owner_usage_samples(rows, std::string("acct"));
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0], (UsageSample{*history_entry_time_ms(*rows[0].object), 2, 2.0}));

  EXPECT_EQ(owner_entry_ids(rows, "acct"), std::vector<std::string>{kA});
  EXPECT_TRUE(owner_entry_ids(rows, "42").empty()) << "a number is no owner";

  // The blank row passes the non-empty test of the delivered texts but not the samples.
  rows[1].object->at("journalOwner") = "acct";
  (*rows[1].object)["journalEnvironment"] = "prod";
  (*rows[0].object)["journalEnvironment"] = "prod";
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

TEST(HistoryRowCap, CutsTheOldestAndKeepsRowsWaitingBehindUndo) {
  HistoryRows rows;
  for (int i = 0; i < 2003; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    rows.push_back(HistoryItem::of(json{{"id", id}, {"date", history_date_text(1'700'000'000'000 + i * 1000LL, 0)}}));
  }
  sort_history_entries(rows);
  auto cut = cut_rows_beyond_cap(rows, {});
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(rows.size(), 2000u);
  EXPECT_EQ(cut[0]["id"], "00000000-0000-4000-8000-000000000002");
  EXPECT_EQ(cut[2]["id"], "00000000-0000-4000-8000-000000000000");

  // A kept row raises the limit by one and is never cut.
  add_history_entry(rows, cut[2]);
  auto again = cut_rows_beyond_cap(rows, {"00000000-0000-4000-8000-000000000000"});
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(rows.size(), 2001u);
}

TEST(HistoryLogIds, CutToEightBytesUnlessInsideACharacter) {
  EXPECT_EQ(id8("abc"), "abc");
  EXPECT_EQ(id8("aaaaaaaa-0000"), "aaaaaaaa");
  EXPECT_EQ(id8("abcdefg\xC3\xA9xyz"), "abcdefg\xC3\xA9xyz");
}

TEST(HistoryDates, LocalOffsetIsWrittenAndReadBackAsTheSameInstant) {
  const std::int64_t ms = 1'714'564'800'123;
  for (int offset : {0, 120, -300, 5000}) {
    json e = {{"date", history_date_text(ms, offset)}};
    EXPECT_EQ(history_entry_time_ms(e), ms) << e.dump();
  }
  EXPECT_EQ(history_date_text(ms, -300).substr(23), "-05:00");
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
