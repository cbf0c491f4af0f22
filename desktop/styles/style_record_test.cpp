#include "desktop/styles/style_record.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::styles {
namespace {

using nlohmann::json;

json value(json v) { return {{"state", "value"}, {"value", v}}; }

json entity(std::string id, json fields, json generation = "2", json tombstone = false) {
  json e{{"entity", id}, {"generation", generation}, {"fields", fields}};
  if (!tombstone.is_null()) e["tombstone"] = tombstone;
  return e;
}

TEST(ReadStyles, LiveStylesByNameWithTheirSupportAndTone) {
  const json projection{
      {"collection_epoch", "3"},
      {"entities",
       json::array({
           entity("style:b", {{"name", value("zeta")}, {"instructions", value("Short.")}}),
           entity("style:a", {{"name", value("Alpha")}, {"tone", value("formal")}}, 7),
           entity("style:c", {{"name", value("alpha")}, {"tone", value("Formal")}}),  // tone not known
           entity("style:d", {{"name", value("Beta")}, {"emoji", value("lots")}}),    // a newer build's field
           entity("style:e", {{"name", value("Gone")}}, "2", true),
           entity("style:f", {{"name", value("No tombstone")}}, "2", nullptr),
           entity("style:g", {{"name", value("Negative")}}, -1),
           entity("style:h", {{"name", {{"state", "inherit"}}}, {"tone", {{"state", "inherit"}}}}),
       })}};
  const auto styles = read_styles(projection);
  std::vector<std::string> ids;
  for (const auto& s : styles) ids.push_back(s.id);
  // Unnamed first, then by lower-cased name; equal names by id.
  EXPECT_EQ(ids, (std::vector<std::string>{"style:h", "style:a", "style:c", "style:d", "style:b"}));

  EXPECT_EQ(rules_view_style_entry(styles[1]), (StyleViewEntry{"style:a", "Alpha", "", true, "formal"}));
  EXPECT_EQ(styles[1].generation, "7");
  EXPECT_EQ(rules_view_style_entry(styles[2]), (StyleViewEntry{"style:c", "alpha", "", false, std::nullopt}));
  EXPECT_FALSE(styles[3].supported);
  EXPECT_EQ(rules_view_style_entry(styles[4]), (StyleViewEntry{"style:b", "zeta", "Short.", true, std::nullopt}));
  EXPECT_TRUE(styles[0].supported);

  EXPECT_TRUE(read_styles(json::object()).empty());
  EXPECT_TRUE(read_styles(json{{"entities", json::object()}}).empty());
  EXPECT_EQ(find_style(styles, "style:d"), &styles[3]);
  EXPECT_EQ(find_style(styles, "style:D"), nullptr);
}

TEST(IsStyleId, TheLowerCaseUuidFormOnly) {
  const std::pair<std::string_view, bool> cases[] = {
      {"style:0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"style:00000000-0000-0000-0000-000000000000", true},  // any version: only the form is checked
      {"style:0F8FAD5B-D9CB-469F-A165-70867728950E", false},
      {"style:0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"style:0f8fad5bd-9cb-469f-a165-70867728950e", false},
      {"style:0f8fad5b-d9cb-469f-a165-70867728950g", false},
      {"app:0f8fad5b-d9cb-469f-a165-70867728950e", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950e", false},
      {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(is_style_id(text), want) << text;
  EXPECT_TRUE(is_tone("very_casual"));
  EXPECT_FALSE(is_tone("Casual"));
}

}  // namespace
}  // namespace zuvo::desktop::styles
