#include "hub/dictation/app_rules/app_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop/styles/style_record.h"
#include "hub/dictation/app_rules/memory_lanes.h"
#include "hub/dictation/app_rules/running_apps.h"
#include "os/desktop/scripted_windows.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

using nlohmann::json;

class AppRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows.set_own_process(1, os::kMediumIntegrity);
    open(1, R"(C:\Program Files\Zuvo\zuvo.exe)", "Zuvo");
    word = open(20, R"(C:\Office\WINWORD.EXE)", "Report.docx - Word", "Word 2016");
    open(21, R"(C:\Windows\explorer.exe)", "Downloads");
    open(22, R"(C:\Tools\acme.exe)", "Acme", "Acme Writer");
    windows.add_process(os::ScriptedProcess{23, std::nullopt});  // cannot be opened
    windows.add_window(os::WindowInfo{.title = "Secret", .process_id = 23});
  }
  os::WindowId open(os::ProcessId id, std::string path, std::string title,
                    std::optional<std::string> name = std::nullopt) {
    windows.add_process(os::ScriptedProcess{id, path, name});
    return windows.add_window(os::WindowInfo{.title = std::move(title), .process_id = id});
  }
  std::vector<std::string> exes(const AppRulesView& v) {
    std::vector<std::string> out;
    for (const auto& a : v.apps) out.push_back(a.exe + "=" + a.name);
    return out;
  }

  os::ScriptedWindows windows;
  MemoryLanes lanes;
  int wakes = 0;
  AppRules rules{lanes, windows, [this] { ++wakes; }};
  os::WindowId word = os::kNoWindow;
};

TEST_F(AppRulesTest, RunningAppsByKeyLeavingOutTheHubAndUnreadableProcesses) {
  // A hidden window and a second window of one process add nothing.
  windows.add_window(os::WindowInfo{.title = "Hidden", .process_id = 22, .visible = false});
  windows.add_window(os::WindowInfo{.title = "Second", .process_id = 20});
  const auto apps = running_apps(windows);
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[0].key, "acme.exe");
  EXPECT_EQ(apps[1].key, "explorer.exe");
  EXPECT_EQ(apps[2], (RunningApp{"winword.exe", R"(C:\Office\WINWORD.EXE)"}));
}

TEST_F(AppRulesTest, SaveCreatesTheRuleAndTheViewListsTheAppOnce) {
  auto view = rules.save(R"(C:\Office\WINWORD.EXE)", {{"language", "de"}, {"cleanupLevel", " polished "}});
  ASSERT_TRUE(view) << view.error().message;
  EXPECT_TRUE(view->loaded);
  ASSERT_EQ(view->rules.size(), 1u);
  EXPECT_EQ(view->rules[0].identity, "winword.exe");
  EXPECT_TRUE(view->rules[0].entity.starts_with("app:"));
  EXPECT_EQ(view->rules[0].entity.size(), 40u);
  EXPECT_EQ(view->rules[0].values, (std::map<std::string, std::string>{{"cleanupLevel", "polished"}, {"language", "de"}}));
  // Explorer is no rule target; the hub itself and the unreadable process are not listed.
  EXPECT_EQ(exes(*view), (std::vector<std::string>{"acme.exe=Acme Writer", "winword.exe=Microsoft Word"}));

  // Changing one value updates; the same values again send nothing.
  ASSERT_TRUE(rules.save("winword.exe", {{"language", "fr"}, {"cleanupLevel", "polished"}}));
  const auto sent = lanes.requests.size();
  ASSERT_TRUE(rules.save("winword.exe", {{"language", "fr"}, {"cleanupLevel", "polished"}}));
  for (auto i = sent; i < lanes.requests.size(); ++i) EXPECT_EQ(lanes.requests[i]["command"], "project");
  // All empty deletes the rule.
  auto cleared = rules.save("winword.exe", {{"language", ""}});
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->rules.empty());
}

TEST_F(AppRulesTest, ErrorsOfSaveAndDelete) {
  EXPECT_EQ(rules.save(R"(C:\Office\)", {}).error().message, "not a valid app rule");
  EXPECT_EQ(rules.save("winword.exe", {{"cleanupLevel", "Polished"}}).error().kind, "invalid_request");
  // No rule, nothing to delete: the unchanged view.
  auto deleted = rules.delete_rule("notepad.exe");
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->rules.empty());
  EXPECT_TRUE(rules.delete_rule("").has_value());
  // The lane's own error comes back unchanged.
  lanes.failing = "rules";
  auto failed = rules.save("winword.exe", {{"language", "de"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, "storage");
  EXPECT_EQ(failed.error().message, "the account store is locked");
}

TEST_F(AppRulesTest, ViewWithAFailedRulesReadShowsRunningAppsOnly) {
  ASSERT_TRUE(rules.save("slack.exe", {{"language", "de"}}));
  lanes.failing = "rules";
  lanes.open = false;
  const auto view = rules.view();
  EXPECT_FALSE(view.loaded);
  EXPECT_TRUE(view.rules.empty());
  EXPECT_EQ(exes(view), (std::vector<std::string>{"acme.exe=Acme Writer", "winword.exe=Microsoft Word"}));
  EXPECT_EQ(view.line, "Rules stay on this PC until it syncs.");
  lanes.failing.clear();
  // A rule of an app that is not running is listed too, named from its key.
  EXPECT_EQ(exes(rules.view()),
            (std::vector<std::string>{"acme.exe=Acme Writer", "winword.exe=Microsoft Word", "slack.exe=Slack"}));
}

TEST_F(AppRulesTest, ViewJsonKeepsItsMemberOrder) {
  AppRulesView view;
  view.loaded = true;
  view.rules.push_back({"app:1", "1", "code.exe", {{"language", "de"}, {"cleanupLevel", "light"}}, false});
  view.apps.push_back({"code.exe", "Visual Studio Code", "general"});
  view.line = "Rules sync between your PCs.";
  const auto text = app_rules_view_json(view);
  EXPECT_TRUE(text.starts_with(R"({"loaded":true,"rules":[{"app":"code.exe","values":{"cleanupLevel":"light",)"
                               R"("language":"de"}}],"apps":[{"exe":"code.exe","name":"Visual Studio Code",)"
                               R"("kind":"general"}],"fields":[{"id":"styleId","label":"Style","choices":[]},)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"("choices":["true","false"]}],"line":"Rules sync between your PCs.",)"
                             R"("styles":[],"nextStyle":null})"))
      << text;
}

TEST_F(AppRulesTest, TakesUseTheRuleOfTheAppInFront) {
  ASSERT_TRUE(rules.save("winword.exe", {{"platform.windows.appRule.dictationEnabled", "false"}, {"language", "de"}}));
  // Before the first refresh the cache is empty: every member absent.
  windows.activate(word);
  auto path = foreground_app_path(windows, windows);
  ASSERT_TRUE(path);
  EXPECT_EQ(rules.take_app_settings(*path), AppSettings{});
  ASSERT_EQ(rules.refresh(), true);
  EXPECT_EQ(rules.refresh(), false);
  auto settings = rules.take_app_settings(*path);
  EXPECT_EQ(settings.dictation_enabled, false);
  EXPECT_EQ(settings.language, "de");

  // An elevated app is still known by its image path.
  windows.add_process(os::ScriptedProcess{30, R"(C:\Admin\WinWord.exe)", std::nullopt, os::kHighIntegrity});
  auto admin = windows.add_window(os::WindowInfo{.title = "Administrator: Word", .process_id = 30});
  windows.activate(admin);
  auto elevated = windows.foreground_app();
  ASSERT_TRUE(elevated);
  EXPECT_TRUE(elevated->elevated);
  EXPECT_EQ(rules.peek_app_settings(foreground_app_path(windows, windows)).language, "de");

  // A process whose image path cannot be read gives no app: the general settings.
  auto hidden = windows.add_window(os::WindowInfo{.title = "Locked", .process_id = 23});
  windows.activate(hidden);
  EXPECT_EQ(foreground_app_path(windows, windows), std::nullopt);
  EXPECT_EQ(rules.take_app_settings(std::nullopt), AppSettings{});

  // The hub's own window in front is no app either.
  auto own = windows.add_window(os::WindowInfo{.title = "Zuvo", .process_id = 1});
  windows.activate(own);
  EXPECT_EQ(foreground_app_path(windows, windows), std::nullopt);
}

TEST_F(AppRulesTest, TheNextStyleServesOneTakeOnly) {
  rules.set_next_style("style:next");
  EXPECT_EQ(rules.view().next_style, "style:next");
  // Used up even though the cache is still empty.
  EXPECT_EQ(rules.take_app_settings("winword.exe").style_id, std::nullopt);
  ASSERT_TRUE(rules.refresh());
  rules.set_next_style("style:next");
  EXPECT_EQ(rules.peek_app_settings("winword.exe").style_id, std::nullopt);  // peeking leaves it
  EXPECT_EQ(rules.take_app_settings("winword.exe").style_id, "style:next");
  EXPECT_EQ(rules.take_app_settings("winword.exe").style_id, std::nullopt);
  EXPECT_EQ(rules.view().next_style, std::nullopt);
}

json& stored(MemoryLanes& lanes, std::string_view lane, const std::string& id) { return lanes.stores[std::string(lane)][id]; }

TEST_F(AppRulesTest, ToneMakesTheAppsOwnStyleAndPointsTheRuleToIt) {
  auto view = rules.tone(R"(C:\Office\WINWORD.EXE)", "formal");
  ASSERT_TRUE(view) << view.error().message;
  ASSERT_EQ(view->styles.size(), 1u);
  const auto own = view->styles[0];
  EXPECT_TRUE(desktop::styles::is_style_id(own.id));
  EXPECT_EQ(own, (StyleEntry{own.id, "Microsoft Word", "", true, "formal"}));
  ASSERT_EQ(view->rules.size(), 1u);
  EXPECT_EQ(view->rules[0].values, (std::map<std::string, std::string>{{"styleId", own.id}}));
  EXPECT_EQ(wakes, 1);

  // Changing the tone changes that style; the same tone again writes nothing.
  ASSERT_TRUE(rules.tone("winword.exe", "excited"));
  EXPECT_EQ(stored(lanes, "styles", own.id)["fields"]["tone"]["value"], "excited");
  const auto sent = lanes.requests.size();
  ASSERT_TRUE(rules.tone("winword.exe", "excited"));
  for (auto i = sent; i < lanes.requests.size(); ++i) EXPECT_EQ(lanes.requests[i]["command"], "project");
  EXPECT_EQ(lanes.stores["styles"].size(), 1u);
}

TEST_F(AppRulesTest, ToneLeavesAStyleSharedWithAnotherAppAlone) {
  auto shared = rules.tone("winword.exe", "casual");
  ASSERT_TRUE(shared);
  const auto shared_id = shared->styles[0].id;
  // Another app's rule keeps the other values and now names Word's style too.
  ASSERT_TRUE(rules.save("acme.exe", {{"styleId", shared_id}, {"language", "de"}}));
  auto view = rules.tone("acme.exe", "formal");
  ASSERT_TRUE(view);
  ASSERT_EQ(view->styles.size(), 2u);
  EXPECT_EQ(stored(lanes, "styles", shared_id)["fields"]["tone"]["value"], "casual");
  const auto& acme = view->rules[0];
  ASSERT_EQ(acme.identity, "acme.exe");
  EXPECT_EQ(acme.values.at("language"), "de");
  EXPECT_NE(acme.values.at("styleId"), shared_id);
  EXPECT_EQ(stored(lanes, "styles", acme.values.at("styleId"))["fields"]["name"]["value"], "acme");
}

TEST_F(AppRulesTest, ToneErrorsComeBeforeAnyRead) {
  EXPECT_EQ(rules.tone("winword.exe", "Formal").error().message, "not a tone");
  EXPECT_EQ(rules.tone("", "formal").error().message, "not an app");
  EXPECT_TRUE(lanes.requests.empty());
  // No tone and no own style: nothing written, the view answers.
  ASSERT_TRUE(rules.tone("winword.exe", std::nullopt));
  EXPECT_TRUE(lanes.stores["styles"].empty());
  // A failing rule write after the style was written: the style stays, the error answers.
  // Word's rule, holding no style yet:
  lanes.stores["rules"]["app:x"] = {{"entity", "app:x"}, {"generation", "1"}, {"tombstone", false},
                                    {"fields", {{"selector", {{"state", "value"}, {"value", {{"kind", "platform_app"},
                                        {"version", 1}, {"platform", "windows"}, {"identity", "winword.exe"},
                                        {"identity_strength", "basename"}}}}}}}};
  // Another PC moved the rule on after this read: the store refuses the rule's update.
  struct Racing final : AccountLanes {
    MemoryLanes& inner;
    explicit Racing(MemoryLanes& l) : inner(l) {}
    std::expected<json, CommandError> lane_request(std::string_view lane, const json& command) override {
      if (lane == "rules" && command["command"] == "mutate_batch") inner.stores["rules"]["app:x"]["generation"] = "9";
      return inner.lane_request(lane, command);
    }
    bool account_store_open() override { return true; }
  } racing(lanes);
  AppRules raced(racing, windows);
  auto failed = raced.tone("winword.exe", "neutral");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, "conflict");
  EXPECT_EQ(lanes.stores["styles"].size(), 1u);
}

TEST_F(AppRulesTest, StyleRemovalTakesTheStyleOffAndDeletesTheOwnStyle) {
  auto toned = rules.tone("winword.exe", "formal");
  ASSERT_TRUE(toned);
  const auto own = toned->styles[0].id;
  ASSERT_TRUE(rules.save("winword.exe", {{"styleId", own}, {"cleanupLevel", "light"},
                                         {"platform.windows.appRule.autoSubmit", "true"}, {"language", "de"}}));
  rules.set_next_style(own);
  auto view = rules.remove_style("winword.exe");
  ASSERT_TRUE(view) << view.error().message;
  ASSERT_EQ(view->rules.size(), 1u);
  EXPECT_EQ(view->rules[0].values, (std::map<std::string, std::string>{{"language", "de"}}));
  EXPECT_TRUE(view->styles.empty());
  EXPECT_EQ(view->next_style, std::nullopt);
  EXPECT_EQ(stored(lanes, "styles", own)["tombstone"], true);

  // Nothing left but style fields: the rule goes too.
  ASSERT_TRUE(rules.tone("winword.exe", "casual"));
  ASSERT_TRUE(rules.save("winword.exe", {{"styleId", rules.view().styles[0].id}}));
  view = rules.remove_style("winword.exe");
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->rules.empty());
  EXPECT_TRUE(view->styles.empty());
}

TEST_F(AppRulesTest, StyleRemovalKeepsSharedStylesAndRulesWithUnknownFields) {
  auto toned = rules.tone("winword.exe", "formal");
  ASSERT_TRUE(toned);
  const auto word_style = toned->styles[0].id;
  ASSERT_TRUE(rules.save("acme.exe", {{"styleId", word_style}}));
  // Acme's rule names Word's style: the rule goes, the style stays.
  auto view = rules.remove_style("acme.exe");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->styles.size(), 1u);
  ASSERT_EQ(view->rules.size(), 1u);
  EXPECT_EQ(view->rules[0].identity, "winword.exe");

  // A field from a newer build keeps the rule: an update, not a delete.
  auto& word = stored(lanes, "rules", view->rules[0].entity);
  word["fields"]["translateTarget"] = {{"state", "value"}, {"value", "en"}};
  view = rules.remove_style("winword.exe");
  ASSERT_TRUE(view);
  ASSERT_EQ(view->rules.size(), 1u);
  EXPECT_TRUE(view->rules[0].values.empty());
  EXPECT_TRUE(view->rules[0].has_unknown_fields);
  EXPECT_TRUE(view->styles.empty());

  // An app without a rule: the view, without reading "styles".
  lanes.requests.clear();
  ASSERT_TRUE(rules.remove_style("notepad.exe"));
  EXPECT_EQ(lanes.requests[0]["collection"], "rules");
  EXPECT_EQ(lanes.requests[1]["collection"], "rules");  // the view's own read
  lanes.failing = "styles";
  EXPECT_EQ(rules.remove_style("winword.exe").error().kind, "storage");
}

}  // namespace
}  // namespace zuvo::hub::dictation::app_rules
