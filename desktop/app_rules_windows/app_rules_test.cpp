#include "desktop/app_rules_windows/app_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop/app_rules_windows/app_settings.h"

namespace zuvo::desktop::app_rules_windows {
namespace {

using nlohmann::json;

json selector(std::string identity, std::string platform = "windows", std::string strength = "basename") {
  return {{"state", "value"},
          {"value",
           {{"kind", "platform_app"}, {"version", 1}, {"platform", platform}, {"identity", identity},
            {"identity_strength", strength}}}};
}

json entity(std::string id, json fields, json generation = "3", json tombstone = false) {
  json e{{"entity", id}, {"generation", generation}, {"fields", fields}};
  if (!tombstone.is_null()) e["tombstone"] = tombstone;
  return e;
}

json value(json v) { return {{"state", "value"}, {"value", v}}; }

json projection(json entities) { return {{"collection_epoch", "7"}, {"entities", entities}}; }

TEST(ReadAppRules, PassesOverWhatDoesNotFit) {
  const auto p = projection(json::array({
      entity("app:b", {{"selector", selector("code.exe")}, {"language", value("de")}}),
      entity("app:a", {{"selector", selector("code.exe")}, {"language", value("fr")}}),  // sorts first: wins
      entity("app:c", {{"selector", selector("slack.exe")}}, "3", nullptr),              // tombstone missing
      entity("app:d", {{"selector", selector("zoom.exe")}}, "3", true),                  // deleted
      entity("app:e", {{"selector", selector("x.exe", "windows", "publisher_exe")}}),
      entity("app:f", {{"selector", selector("y.exe", "macos")}}),
      entity("app:g", {{"selector", selector("neg.exe")}}, -1),
      entity("app:h", {{"selector", selector("Num.EXE")}, {"cleanupLevel", value("extreme")},
                       {"platform.windows.appRule.autoSubmit", value(true)},
                       {"processingLocation", value("cloud")},
                       {"translateTarget", {{"state", "inherit"}}}},
             12),
  }));
  const auto rules = read_app_rules(p);
  ASSERT_EQ(rules.size(), 2u);
  // Identity order, as stored (no lower-casing): "Num.EXE" sorts before "code.exe".
  EXPECT_EQ(rules[0], (AppRule{"app:h", "12", "Num.EXE",
                               {{"cleanupLevel", "standard"}, {"platform.windows.appRule.autoSubmit", "true"}},
                               true}));
  EXPECT_EQ(rules[1], (AppRule{"app:a", "3", "code.exe", {{"language", "fr"}}, false}));
  EXPECT_EQ(collection_epoch(p), "7");
  EXPECT_EQ(collection_epoch(json::object()), "1");
  EXPECT_TRUE(read_app_rules(json{{"entities", json::object()}}).empty());
  EXPECT_TRUE(read_app_rules(json::array()).empty());
}

const std::string kStyle = "style:0f8fad5b-d9cb-469f-a165-70867728950e";

struct SaveCase {
  const char* name;
  std::optional<AppRule> existing;
  std::string app;
  std::map<std::string, std::string> values;
  AppRuleSave want;
};

json command(json mutation) {
  mutation["collection"] = "rules";
  mutation["provenance"] = {{"origin", "explicit-user"}};
  return {{"command", "mutate_batch"}, {"edits", json::array({{{"collection_epoch", "7"}, {"mutation", mutation}}})}};
}
json change(std::string id, json v) { return {{"id", id}, {"value", {{"state", "value"}, {"value", v}}}}; }
json inherit(std::string id) { return {{"id", id}, {"value", {{"state", "inherit"}}}}; }

TEST(BuildAppRuleSave, Table) {
  const AppRule rule{"app:1", "4", "code.exe", {{"cleanupLevel", "light"}, {"language", "de"}}, false};
  AppRule with_unknown = rule;
  with_unknown.has_unknown_fields = true;
  const json code_selector = {{"kind", "platform_app"}, {"version", 1}, {"platform", "windows"},
                              {"identity", "code.exe"}, {"identity_strength", "basename"}};
  const SaveCase cases[] = {
      {"no key", std::nullopt, R"(C:\dir\)", {}, InvalidRule{false}},
      {"rule of another app", rule, "slack.exe", {{"language", "de"}}, InvalidRule{true}},
      {"all empty, no rule", std::nullopt, "code.exe", {{"language", "  "}}, NothingToDo{}},
      {"all empty deletes", rule, "code.exe", {},
       command({{"entity", "app:1"}, {"generation", "4"}, {"kind", "delete"}, {"fields", json::array()}})},
      {"all empty with unknown fields clears", with_unknown, "code.exe", {},
       command({{"entity", "app:1"}, {"generation", "4"}, {"kind", "update"},
                {"fields", {inherit("language"), inherit("cleanupLevel")}}})},
      {"same values", rule, R"(C:\VS\Code.exe)", {{"cleanupLevel", " light"}, {"language", "de"}}, NothingToDo{}},
      {"trimmed choice", rule, "code.exe", {{"cleanupLevel", " polished "}, {"language", "de"}},
       command({{"entity", "app:1"}, {"generation", "4"}, {"kind", "update"},
                {"fields", {change("cleanupLevel", "polished")}}})},
      {"choice is case-sensitive", rule, "code.exe", {{"cleanupLevel", "Polished"}}, InvalidRule{false}},
      {"language only creates", std::nullopt, "code.exe", {{"language", "en"}},
       command({{"entity", "app:new"}, {"generation", "1"}, {"kind", "create"},
                {"fields", {change("language", "en"), {{"id", "selector"}, {"value", {{"state", "value"},
                                                                                        {"value", code_selector}}}}}}})},
      {"boolean field", std::nullopt, "code.exe", {{"platform.windows.appRule.autoSubmit", "true"},
                                                   {"platform.windows.appRule.dictationEnabled", "false"}},
       command({{"entity", "app:new"}, {"generation", "1"}, {"kind", "create"},
                {"fields", {change("platform.windows.appRule.dictationEnabled", false),
                            change("platform.windows.appRule.autoSubmit", true),
                            {{"id", "selector"}, {"value", {{"state", "value"}, {"value", code_selector}}}}}}})},
      {"style id", rule, "code.exe", {{"styleId", kStyle}, {"language", "de"}, {"cleanupLevel", "light"}},
       command({{"entity", "app:1"}, {"generation", "4"}, {"kind", "update"}, {"fields", {change("styleId", kStyle)}}})},
      {"upper-case style id", rule, "code.exe", {{"styleId", "style:0F8FAD5B-D9CB-469F-A165-70867728950E"}},
       InvalidRule{false}},
      {"language too long", std::nullopt, "code.exe", {{"language", std::string(65, 'x')}}, InvalidRule{false}},
      {"unknown ids are ignored", std::nullopt, "code.exe", {{"nope", "x"}}, NothingToDo{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = build_app_rule_save("7", c.existing, c.app, c.values, "app:new");
    if (const auto* j = std::get_if<json>(&got); j && std::holds_alternative<json>(c.want)) {
      EXPECT_EQ(j->dump(), std::get<json>(c.want).dump());
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(ResolveAppSettings, RuleOfTheAppInFront) {
  const auto rules = projection(json::array({entity(
      "app:1", {{"selector", selector("winword.exe")}, {"language", value("de")}, {"styleId", value(kStyle)},
                {"platform.windows.appRule.dictationEnabled", value(false)}})}));
  const auto styles = json::object();
  auto word = resolve_app_settings(R"(C:\Office\WINWORD.EXE)", rules, styles, std::nullopt);
  EXPECT_EQ(word, (AppSettings{false, std::nullopt, "de", std::nullopt, std::nullopt, kStyle}));
  // The next style wins over the rule's.
  EXPECT_EQ(resolve_app_settings("winword.exe", rules, styles, "style:next").style_id, "style:next");
  EXPECT_EQ(resolve_app_settings("notepad.exe", rules, styles, std::nullopt), AppSettings{});
  EXPECT_EQ(resolve_app_settings(std::nullopt, rules, styles, std::nullopt), AppSettings{});
  EXPECT_EQ(resolve_app_settings(R"(C:\)", rules, styles, "style:n").style_id, "style:n");
}

}  // namespace
}  // namespace zuvo::desktop::app_rules_windows
