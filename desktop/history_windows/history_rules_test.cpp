#include "desktop/history_windows/history_rules.h"

#include <string>

#include <gtest/gtest.h>

#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/test_rows.h"

namespace zuvo::desktop::history_windows {
namespace {
using test::id_of;
using test::row;
using json = nlohmann::json;

json entry(const std::string& members) {
  return parse_json_text("{\"id\":\"" + id_of(1) + "\"" + (members.empty() ? "" : ",") + members + "}").value();
}
const std::string kRecording = R"("recording":{"file":"00000000-0000-4000-8000-000000000001.wav"})";

TEST(HistoryRules, Protection) {
  struct Case {
    std::string members;
    bool protected_;
  };
  const Case cases[] = {
      {R"("text":"","delivery":{"state":"deliveredPosted"})", false},
      {R"("text":"","delivery":{"state":"uncertain"})", true},
      {R"("text":"","delivery":{"state":"uncertain","attentionDismissed":true})", false},
      {R"("text":"x","delivery":{"state":"teleported","attentionDismissed":true})", true},
      {R"("text":"hello","librarySaved":true,"delivery":{"state":"deliveredVerified"})", false},
      {R"("text":"hello","librarySaved":true,"delivery":{"state":"pending"})", true},
      {R"("text":"hello")", true},
      {R"("text":"   ",)" + kRecording, false},
      {kRecording, true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(history_entry_is_protected(entry(c.members)), c.protected_) << c.members;
}

TEST(HistoryRules, Copy) {
  struct Case {
    std::string members;
    bool allowed;
  };
  const Case cases[] = {
      {"", true},
      {R"("delivery":{"state":"deliveredPosted"})", true},
      {R"("delivery":{"state":"attempting"})", false},
      {R"("delivery":{"state":"notInserted","reason":"secureField"})", false},
      {R"("delivery":{"state":"notInserted","reason":"targetPrivacyUnconfirmed"})", false},
      {R"("delivery":{"state":"notInserted","reason":"targetPrivacyUnconfirmed",)"
       R"("localRecoveryDisposition":"explicit_ordinary_v1"})",
       true},
      {R"("delivery":{"state":"notInserted","reason":"focusChanged"})", true},
  };
  for (const auto& c : cases) EXPECT_EQ(history_copy_allowed(entry(c.members)), c.allowed) << c.members;
}

TEST(HistoryRules, CloudRequestForRetry) {
  const std::string cloud = R"("recording":{"file":"00000000-0000-4000-8000-000000000001.wav","requiresLocal":false})";
  struct Case {
    std::string members;
    bool found;
  };
  const Case cases[] = {
      {cloud + R"(,"cloudRequest":{"takeId":")" + id_of(1) + R"(","route":"async"})", true},
      {cloud + R"(,"text":"x","cloudRequest":{"takeId":")" + id_of(1) + R"(","route":"async"})", false},
      {kRecording + R"(,"cloudRequest":{"takeId":")" + id_of(1) + R"(","route":"async"})", false},
      {cloud + R"(,"cloudRequest":{"takeId":"00000000-0000-4000-8000-00000000000A","route":"async"})", false},
      {cloud + R"(,"cloudRequest":{"takeId":")" + id_of(1) + R"(","route":"batch"})", false},
  };
  for (const auto& c : cases) {
    auto request = history_cloud_request_for_retry(entry(c.members));
    EXPECT_EQ(request.has_value(), c.found) << c.members;
    if (request) {
      EXPECT_EQ(*request, std::pair(id_of(1), std::string("async")));
    }
  }
  // The take id is compared as written: an upper-case one never matches.
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const std::string members = R"("recording":{"file":"0F8FAD5B-D9CB-469F-A165-70867728950E.wav","requiresLocal":false},)";
  auto lower = parse_json_text(R"({"id":")" + id + "\"," + members + R"("cloudRequest":{"takeId":")" + id +
                               R"(","route":"realtime"}})");
  auto upper = parse_json_text(R"({"id":")" + id + "\"," + members +
                               R"("cloudRequest":{"takeId":"0F8FAD5B-D9CB-469F-A165-70867728950E","route":"realtime"}})");
  EXPECT_TRUE(history_cloud_request_for_retry(lower.value()));
  EXPECT_FALSE(history_cloud_request_for_retry(upper.value()));
}

TEST(HistoryRules, OwnerAndOrder) {
  EXPECT_TRUE(history_entry_owned_by(entry(""), std::nullopt));
  EXPECT_FALSE(history_entry_owned_by(entry(R"("journalOwner":"a")"), std::nullopt));
  EXPECT_TRUE(history_entry_owned_by(entry(R"("journalOwner":"a")"), "a"));
  EXPECT_FALSE(history_entry_owned_by(entry(R"("journalOwner":"a")"), "A"));

  HistoryRows rows = {row(1, 1), test::locked_row(2), row(3, 5), row(4, 0, R"("date":"not a date")"), row(5, 5),
                      test::locked_row(6), row(7, 9)};
  sort_history_newest_first(rows);
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.id.substr(r.id.size() - 1));
  EXPECT_EQ(order, (std::vector<std::string>{"7", "3", "5", "1", "2", "4", "6"}));
}

TEST(HistoryRules, RetentionCandidates) {
  const HistoryRows rows = {row(1, 0, R"("delivery":{"state":"deliveredPosted"})"),
                            row(2, 0, R"("delivery":{"state":"uncertain"})"),
                            row(3, 0),
                            row(4, 1),
                            row(5, 0, R"("delivery":{"state":"savedForReview"})"),
                            test::locked_row(6)};
  const std::int64_t day1 = 1'704'153'600'000;  // 2024-01-02, the date of entry 4
  EXPECT_EQ(select_retention_candidates(rows, day1, {id_of(5)}), (std::vector<std::string>{id_of(1), id_of(3)}));
  EXPECT_EQ(select_age_candidates(rows, day1, {}),
            (std::vector<std::string>{id_of(1), id_of(2), id_of(3), id_of(5)}));
  const std::vector<IdSet> lists = {{"00000000-0000-4000-8000-000000000004"}};
  EXPECT_EQ(select_ids_in_sets(rows, {id_of(1)}, lists), (std::vector<std::string>{id_of(1), id_of(4)}));
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
