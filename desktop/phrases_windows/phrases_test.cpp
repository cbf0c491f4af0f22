#include "desktop/phrases_windows/phrases.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::phrases_windows {
namespace {

using nlohmann::json;

const json kProjection = json::parse(R"({"collection_epoch": "3", "entities": [
  {"entity": "phrase:a", "tombstone": false, "generation": 7, "fields": {
     "text": {"state": "value", "value": "See you Monday"}, "name": {"state": "value", "value": ""}}},
  {"entity": "phrase:b", "generation": "2", "fields": {"text": {"state": "value", "value": "no tombstone"}}},
  {"entity": "phrase:c", "tombstone": true, "generation": "2", "fields": {"text": {"state": "value", "value": "gone"}}},
  {"entity": "phrase:d", "tombstone": false, "generation": "4", "fields": {
     "text": {"state": "value", "value": "Address"}, "name": {"state": "value", "value": "Home ADDRESS"}}},
  {"entity": "phrase:e", "tombstone": false, "generation": "1", "fields": {"text": {"state": "value", "value": ""}}}]})");

TEST(PhraseRows, LiveRowsWithNamesAndQuery) {
  EXPECT_EQ(phrase_rows(kProjection, ""),
            (std::vector<PhraseRow>{{"phrase:a", "Phrase", "See you Monday"}, {"phrase:d", "Home ADDRESS", "Address"}}));
  EXPECT_EQ(phrase_rows(kProjection, "  home add ").size(), 1u);
  EXPECT_EQ(phrase_rows(kProjection, "MONDAY").front().entity, "phrase:a");
  EXPECT_TRUE(phrase_rows(json::object(), "").empty());
}

TEST(PhraseCreateCommand, BuildsVersion4IdAndFields) {
  std::array<std::uint8_t, 16> random;
  random.fill(0xff);
  const auto command = phrase_create_command(kProjection, random, "", "Hello");
  ASSERT_TRUE(command);
  const json& m = (*command)["edits"][0]["mutation"];
  EXPECT_EQ(m["entity"], "phrase:ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(m["fields"], json::array({phrase_field_json("text", "Hello"), phrase_field_json("name", "")}));
  EXPECT_EQ((*command)["edits"][0]["collection_epoch"], "3");
  EXPECT_EQ(m["provenance"]["origin"], "explicit-user");
  EXPECT_FALSE(phrase_create_command(kProjection, random, "n", ""));
  EXPECT_FALSE(phrase_create_command(json{{"entities", json::array()}}, random, "n", "t"));
}

TEST(PhraseDeleteCommand, LivePhraseOnlyWithGenerationAsText) {
  const auto command = phrase_delete_command(kProjection, "phrase:a");
  ASSERT_TRUE(command);
  EXPECT_EQ((*command)["edits"][0]["mutation"]["generation"], "7");
  EXPECT_EQ((*command)["edits"][0]["mutation"]["kind"], "delete");
  EXPECT_FALSE(phrase_delete_command(kProjection, "phrase:c"));
  EXPECT_FALSE(phrase_delete_command(kProjection, "phrase:zz"));
}

}  // namespace
}  // namespace zuvo::desktop::phrases_windows
