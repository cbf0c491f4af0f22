#include "desktop/history_windows/lane_messages.h"

#include <gtest/gtest.h>

#include "desktop/history_windows/library_entities.h"

namespace zuvo::desktop::history_windows {
namespace {

using nlohmann::json;

json parse(std::string_view text) { return json::parse(text); }

TEST(LaneCommands, HistoryPage) {
  struct Case {
    std::optional<std::int64_t> before_day;
    std::uint64_t rows;
    std::string_view text;
  } cases[] = {
      {std::nullopt, 0, R"({"command":"history_page","min_rows":1})"},
      {std::nullopt, 5000, R"({"command":"history_page","min_rows":512})"},
      {20000, 512, R"({"before_day":20000,"command":"history_page","min_rows":512})"},
      {-3, 40, R"({"before_day":-3,"command":"history_page","min_rows":40})"},
  };
  for (const auto& c : cases) EXPECT_EQ(history_page_command(c.before_day, c.rows).dump(), c.text) << c.text;
  EXPECT_TRUE(history_page_command(std::nullopt, 7)["min_rows"].is_number_unsigned());
}

TEST(LaneCommands, CollectionAndEntityOfAKey) {
  struct Case {
    std::string_view key, collection, entity;
  } cases[] = {
      {"library:favorite:", "favorites", "favorite:"},
      {"library:favorite:abc", "favorites", "favorite:abc"},
      {"library:favorit", "history", "favorit"},
      {"library:history:ABC", "history", "history:ABC"},
      {"library:", "history", ""},
      {"librar", "history", "history:librar"},
      {"ABCD-ef", "history", "history:abcd-ef"},
      {"\xC3\x89t\xC3\xA9-X", "history", "history:\xC3\x89t\xC3\xA9-x"},  // only ASCII letters lower
  };
  for (const auto& c : cases) {
    EXPECT_EQ(library_key_collection(c.key), c.collection) << c.key;
    const json command = projection_page_for_key(c.key);
    EXPECT_EQ(command, (json{{"collection", c.collection},
                             {"command", "projection_page"},
                             {"entity", c.entity},
                             {"limit", 1}}))
        << c.key;
  }
  EXPECT_EQ(projection_page_for_collection("usage").dump(),
            R"({"collection":"usage","command":"projection_page","limit":1})");
  EXPECT_EQ(collection_epochs_command().dump(), R"({"collections":["history","usage"],"command":"collection_epochs"})");
}

TEST(LaneCommands, HistoryFollowKeepsTheCallersOrder) {
  const std::vector<FollowedEntry> followed{{"B-id", "second"}, {"a-id", "first \"quoted\""}};
  EXPECT_EQ(history_follow_command(followed).dump(),
            R"({"command":"history_follow","rows":[{"keys":["B-id"],"text":"second"},)"
            R"({"keys":["a-id"],"text":"first \"quoted\""}]})");
  EXPECT_EQ(history_follow_command({}).dump(), R"({"command":"history_follow","rows":[]})");
}

TEST(LibraryEntities, OnlyExplicitlyLiveRowsAreTaken) {
  const json entities = parse(R"([
    {"entity":"history:a","generation":"1","tombstone":false,"text":"one"},
    {"entity":"history:b","generation":"1","tombstone":true},
    {"entity":"history:c","generation":"1"},
    {"entity":"history:d","generation":"1","tombstone":"false"},
    {"entity":"delivery:e","generation":"1","tombstone":false},
    {"entity":"history:f","tombstone":false},
    7,
    {"entity":"favorite:g","generation":2,"tombstone":false}
  ])");
  const auto rows = library_rows_from_json(entities);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].entity, "history:a");
  EXPECT_EQ(rows[0].text, "one");
  EXPECT_EQ(rows[1].entity, "favorite:g");
  EXPECT_EQ(rows[1].generation, "2");
  EXPECT_TRUE(library_rows_from_json(json::object()).empty());
}

TEST(LaneReplies, HistoryPageFromReply) {
  const std::string live = R"({"entity":"history:a","generation":"1","tombstone":false})";
  struct Case {
    std::string reply;
    std::optional<PageOfRows> page;
  } cases[] = {
      {R"({"page":[]})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"page":{}})", PageOfRows{}},
      {R"({"page":{"has_more":true,"next_before_day":-20}})", PageOfRows{-20, {}, 0}},
      {R"({"page":{"has_more":true,"next_before_day":1.5}})", PageOfRows{}},
      {R"({"page":{"has_more":true}})", PageOfRows{}},
      {R"({"page":{"has_more":true,"next_before_day":9223372036854775808}})", PageOfRows{}},
      {R"({"page":{"has_more":true,"next_before_day":9223372036854775807}})",
       PageOfRows{9223372036854775807, {}, 0}},
      {R"({"page":{"has_more":"true","next_before_day":5}})", PageOfRows{}},
      {R"({"page":{"has_more":false,"next_before_day":5}})", PageOfRows{}},
      {R"({"page":{"total":-3}})", PageOfRows{}},
      {R"({"page":{"total":"12"}})", PageOfRows{}},
      {R"({"page":{"total":18446744073709551615}})", PageOfRows{std::nullopt, {}, 18446744073709551615ull}},
      {R"({"page":{"entities":{"x":1},"total":4}})", PageOfRows{std::nullopt, {}, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(history_page_from_reply(parse(c.reply)), c.page) << c.reply;

  const auto page = history_page_from_reply(parse(R"({"page":{"entities":[)" + live +
                                                  R"(,{"entity":"history:b","generation":"1","tombstone":true}],)"
                                                  R"("has_more":true,"next_before_day":19000,"total":2}})"));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].entity, "history:a");
  EXPECT_EQ(page->more, 19000);
  EXPECT_EQ(page->total, 2u);
  EXPECT_EQ(library_rows_from_reply(parse(R"({"entities":[)" + live + "]}")).size(), 1u);
  EXPECT_TRUE(library_rows_from_reply(parse("[1]")).empty());
}

TEST(LaneReplies, UsablePage) {
  struct Case {
    std::string_view reply;
    bool usable;
  } cases[] = {
      {R"({"page":{"total":1}})", true},
      {R"({"page":{"unavailable":[]}})", true},
      {R"({"page":{"unavailable":"history"}})", true},
      {R"({"page":{"unavailable":["favorites"]}})", false},
      {R"({"page":[]})", false},
      {R"({"other":{}})", false},
      {R"("page")", false},
  };
  for (const auto& c : cases) {
    const auto page = history_reply_page(parse(c.reply));
    EXPECT_EQ(page.has_value(), c.usable) << c.reply;
    if (page) {
      EXPECT_EQ(*page, parse(c.reply)["page"]);
    }
  }
}

TEST(LaneReplies, ViewKey) {
  struct Case {
    std::string_view reply;
    std::optional<std::string> key;
  } cases[] = {
      {R"({"page":{"collection_epoch":"4","view_revision":7}})", "\"4\":7"},
      {R"({"page":{"view_revision":7}})", ":7"},
      {R"({"page":{"collection_epoch":4,"view_revision":"r-9"}})", "4:r-9"},
      {R"({"page":{"collection_epoch":{"b":1,"a":[2]},"view_revision":0}})", R"({"a":[2],"b":1}:0)"},
      {R"({"page":{"collection_epoch":"4","view_revision":-1}})", std::nullopt},
      {R"({"page":{"collection_epoch":"4","view_revision":1.0}})", std::nullopt},
      {R"({"page":{"collection_epoch":"4"}})", std::nullopt},
      {R"({"page":[]})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(history_view_key(parse(c.reply)), c.key) << c.reply;
}

TEST(LaneReplies, Counters) {
  struct Case {
    std::string_view value;
    std::optional<std::uint64_t> counter;
  } cases[] = {
      {"12", 12},
      {"\"12\"", 12},
      {"\"+12\"", 12},
      {"\"0\"", 0},
      {"\"007\"", 7},
      {"\"18446744073709551615\"", 18446744073709551615ull},
      {"18446744073709551615", 18446744073709551615ull},
      {"\"18446744073709551616\"", std::nullopt},
      {"\"-1\"", std::nullopt},
      {"-1", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"+\"", std::nullopt},
      {"\"-\"", std::nullopt},
      {"\"++1\"", std::nullopt},
      {"\" 1\"", std::nullopt},
      {"\"1e3\"", std::nullopt},
      {"1.0", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_lane_counter(parse(c.value)), c.counter) << c.value;
}

TEST(LaneReplies, CollectionEpochs) {
  struct Case {
    std::string_view reply;
    std::optional<CollectionEpochs> epochs;
  } cases[] = {
      {R"({"epochs":{"history":"+12","usage":3}})", CollectionEpochs{12, 3}},
      {R"({"epochs":{"history":"-1","usage":3}})", std::nullopt},
      {R"({"epochs":{"history":"","usage":3}})", std::nullopt},
      {R"({"epochs":{"history":"1"}})", std::nullopt},
      {R"({"epochs":[1,2]})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(collection_epochs_from_reply(parse(c.reply)), c.epochs) << c.reply;
}

TEST(LaneReplies, ReceiptMatchesTake) {
  const std::string take = "0f8fad5b-d9cb-469f-a165-70867728950e";
  struct Case {
    std::string_view reply;
    bool matches;
  } cases[] = {
      {R"({"receipt":{"capture_id":"0F8FAD5B-D9CB-469F-A165-70867728950E"}})", true},
      {R"({"receipt":{"capture_id":"0f8fad5b-d9cb-469f-a165-70867728950e"}})", true},
      {R"({"receipt":{"capture_id":"0f8fad5b-d9cb-469f-a165-70867728950f"}})", false},
      {R"({"receipt":{"capture_id":"0f8fad5bd9cb469fa16570867728950e"}})", false},
      {R"({"receipt":{"capture_id":7}})", false},
      {R"({"receipt":{}})", false},
      {R"({})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(receipt_matches_take(parse(c.reply), take), c.matches) << c.reply;
  // Two texts that are not UUIDs never match, even when equal.
  EXPECT_FALSE(receipt_matches_take(parse(R"({"receipt":{"capture_id":"x"}})"), "x"));
}

TEST(LaneReplies, FollowOutcomes) {
  const std::vector<FollowedEntry> followed{{"id-a", "old a"}, {"id-b", "old b"}};
  const json reply = parse(R"({"follow":{"rows":[
    {"index":1,"text":"new b"},
    {"index":0,"deleted":true},
    {"index":2,"text":"beyond the list"},
    {"index":0},
    {"index":-1,"text":"x"},
    "junk",
    {"index":0,"deleted":false,"text":"kept"}
  ]}})");
  EXPECT_EQ(follow_outcomes_from_reply(reply, followed),
            (std::vector<FollowOutcome>{{"id-b", "new b"}, {"id-a", LibraryEditDeleted{}}, {"id-a", "kept"}}));
  EXPECT_TRUE(follow_outcomes_from_reply(parse(R"({"follow":{"rows":{}}})"), followed).empty());
  EXPECT_TRUE(follow_outcomes_from_reply(parse(R"({})"), followed).empty());
  EXPECT_TRUE(follow_outcomes_from_reply(reply, {}).empty());
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
