#include "hub/dictation/app_rules/app_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/dictation/app_rules/running_apps.h"
#include "os/desktop/scripted_windows.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

using nlohmann::json;

// The account store's lanes over entities in memory: projections, and mutate_batch applied as the
// store would (create, update with value/inherit, delete as a tombstone).
class MemoryLanes final : public AccountLanes {
 public:
  std::expected<json, CommandError> lane_request(std::string_view lane, const json& command) override {
    requests.push_back(command);
    if (failing == lane) return std::unexpected(CommandError{"storage", "the account store is locked"});
    auto& store = stores[std::string(lane)];
    if (command["command"] == "project") {
      json entities = json::array();
      for (const auto& [id, e] : store) entities.push_back(e);
      return json{{"collection_epoch", "5"}, {"entities", entities}};
    }
    for (const auto& edit : command["edits"]) {
      const auto& m = edit["mutation"];
      const std::string id = m["entity"];
      json& e = store[id];
      if (m["kind"] == "create") e = {{"entity", id}, {"generation", "1"}, {"tombstone", false}, {"fields", json::object()}};
      e["generation"] = std::to_string(std::stoull(e["generation"].get<std::string>()) + (m["kind"] == "create" ? 0 : 1));
      if (m["kind"] == "delete") e["tombstone"] = true;
      for (const auto& change : m["fields"]) {
        if (change["value"]["state"] == "inherit") e["fields"].erase(change["id"].get<std::string>());
        else e["fields"][change["id"].get<std::string>()] = change["value"];
      }
    }
    return json::object();
  }
  bool account_store_open() override { return open; }

  std::map<std::string, std::map<std::string, json>> stores;
  std::vector<json> requests;
  std::string failing;
  bool open = true;
};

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
  AppRules rules{lanes, windows};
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

}  // namespace
}  // namespace zuvo::hub::dictation::app_rules
