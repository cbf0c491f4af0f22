#include "desktop/styles/style_commands.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::styles {
namespace {

using nlohmann::json;

const std::string kNew = "style:0f8fad5b-d9cb-469f-a165-70867728950e";

json command(json mutation) {
  mutation["collection"] = "styles";
  mutation["provenance"] = {{"origin", "explicit-user"}};
  return {{"command", "mutate_batch"}, {"edits", json::array({{{"collection_epoch", "4"}, {"mutation", mutation}}})}};
}
json set(std::string id, json v) { return {{"id", id}, {"value", {{"state", "value"}, {"value", v}}}}; }

StyleRecord style(std::string id, std::string name, std::string instructions = "", bool supported = true,
                  std::optional<std::string> tone = std::nullopt) {
  StyleRecord s{id, "3", name, instructions, json::object(), supported};
  if (tone) s.fields["tone"] = {{"state", "value"}, {"value", *tone}};
  return s;
}

TEST(StyleSaveBuilder, Table) {
  const StyleRecord formal = style("style:1", "Formal", "Be formal.");
  const StyleRecord foreign = style("style:2", "Foreign", "", false);
  const std::string long_name(257, 'n');
  const std::string long_instructions(kMaxInstructionsBytes + 1, 'i');
  struct Case {
    const char* name;
    const StyleRecord* existing;
    std::string style_name, instructions, new_id;
    StyleSave want;
  };
  const Case cases[] = {
      {"create trims the name", nullptr, "  Team chat \n", "Short.", kNew,
       command({{"entity", kNew},
                {"generation", "1"},
                {"kind", "create"},
                {"fields", json::array({set("name", "Team chat"), set("instructions", "Short.")})}})},
      {"update writes both", &formal, "Formal", "Be very formal.", kNew,
       command({{"entity", "style:1"},
                {"generation", "3"},
                {"kind", "update"},
                {"fields", json::array({set("name", "Formal"), set("instructions", "Be very formal.")})}})},
      {"unchanged after trimming", &formal, " Formal ", "Be formal.", "", NothingToDo{}},
      {"blank name", nullptr, " \t", "x", kNew, InvalidStyle{}},
      {"name of 257 bytes", nullptr, long_name, "x", kNew, InvalidStyle{}},
      {"name of 256 bytes", nullptr, long_name.substr(1), "", kNew,
       command({{"entity", kNew},
                {"generation", "1"},
                {"kind", "create"},
                {"fields", json::array({set("name", long_name.substr(1)), set("instructions", "")})}})},
      {"instructions too long", &formal, "Formal", long_instructions, kNew, InvalidStyle{}},
      {"unsupported style", &foreign, "Foreign", "x", kNew, InvalidStyle{}},
      {"no style id to create", nullptr, "New", "x", "style:0F8FAD5B-D9CB-469F-A165-70867728950E", InvalidStyle{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(style_save_builder("4", c.existing, c.style_name, c.instructions, c.new_id), c.want) << c.name;
  }
  EXPECT_EQ(style_delete_builder("4", formal),
            command({{"entity", "style:1"}, {"generation", "3"}, {"kind", "delete"}, {"fields", json::array()}}));
}

json rule(std::string entity, std::optional<std::string> style_id, bool tombstone = false) {
  json fields = json::object();
  if (style_id) fields["styleId"] = {{"state", "value"}, {"value", *style_id}};
  return {{"entity", entity}, {"generation", "1"}, {"tombstone", tombstone}, {"fields", fields}};
}

TEST(AppOwnStyle, SupportedNamedAfterTheAppAndUsedByNoOtherRule) {
  const std::vector<StyleRecord> styles = {style("style:own", "Slack"), style("style:shared", "Slack"),
                                           style("style:odd", "Slack", "", false), style("style:team", "Team")};
  const json rules{{"entities", json::array({rule("app:1", "style:own"), rule("app:1", "style:shared"),
                                             rule("app:2", "style:shared"), rule("app:3", "style:own", true)})}};
  EXPECT_EQ(app_own_style("style:own", "app:1", "Slack", rules, styles), styles[0]);  // deleted rule no use
  EXPECT_EQ(app_own_style("style:shared", "app:1", "Slack", rules, styles), std::nullopt);
  EXPECT_EQ(app_own_style("style:odd", "app:1", "Slack", rules, styles), std::nullopt);
  EXPECT_EQ(app_own_style("style:team", "app:1", "Slack", rules, styles), std::nullopt);
  EXPECT_EQ(app_own_style("style:gone", "app:1", "Slack", rules, styles), std::nullopt);
  EXPECT_FALSE(style_used_by_other_rule("style:own", "app:1", json::array()));
}

TEST(StyleToneChange, ChangesTheOwnStyleOrMakesOne) {
  const std::vector<StyleRecord> styles = {style("style:own", "Slack", "Keep it short.", true, "casual"),
                                           style("style:shared", "Team")};
  const json rules{{"entities", json::array({rule("app:1", "style:own"), rule("app:2", "style:shared"),
                                             rule("app:3", "style:shared")})}};
  auto change = [&](std::optional<std::string_view> tone, const StyleRecord* pointed,
                    std::optional<std::string_view> entity) {
    return style_tone_change("4", tone, pointed, entity, rules, styles, "Slack", kNew);
  };
  // The own style: its tone is changed or cleared; the rule already names it.
  EXPECT_EQ(change("formal", &styles[0], "app:1"),
            (ToneChange{"style:own",
                        command({{"entity", "style:own"},
                                 {"generation", "3"},
                                 {"kind", "update"},
                                 {"fields", json::array({set("tone", "formal")})}}),
                        false}));
  EXPECT_EQ(change(std::nullopt, &styles[0], "app:1")->command["edits"][0]["mutation"]["fields"],
            json::array({{{"id", "tone"}, {"value", {{"state", "inherit"}}}}}));
  EXPECT_EQ(change("casual", &styles[0], "app:1"), std::nullopt);

  // A shared style is left alone: a new own style, named after the app, and the rule points to it.
  const ToneChange made{kNew,
                        command({{"entity", kNew},
                                 {"generation", "1"},
                                 {"kind", "create"},
                                 {"fields", json::array({set("name", "Slack"), set("instructions", ""),
                                                         set("tone", "excited")})}}),
                        true};
  EXPECT_EQ(change("excited", &styles[1], "app:2"), made);
  EXPECT_EQ(change("excited", nullptr, std::nullopt), made);
  // No tone and no own style: nothing to do; an unknown tone changes nothing either.
  EXPECT_EQ(change(std::nullopt, &styles[1], "app:2"), std::nullopt);
  EXPECT_EQ(change(std::nullopt, nullptr, std::nullopt), std::nullopt);
  EXPECT_EQ(change("Formal", &styles[0], "app:1"), std::nullopt);
}

}  // namespace
}  // namespace zuvo::desktop::styles
