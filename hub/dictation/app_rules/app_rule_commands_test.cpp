#include "hub/dictation/app_rules/app_rule_commands.h"

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "hub/dictation/app_rules/app_rules_service.h"
#include "hub/dictation/app_rules/memory_lanes.h"
#include "hub/lib/routes/routes_test_support.h"
#include "hub/platform/sign_in/signed_in_session.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/desktop/scripted_windows.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

using nlohmann::json;

// Answers that arrive on the command runtime, waited for one by one.
class Answers {
 public:
  shell::CommandCall call(std::string name, json args) {
    shell::Responder responder(name, [this](shell::CommandAnswer answer) {
      {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
      }
      changed_.notify_all();
    });
    return shell::CommandCall{std::move(name), std::move(args), "main", std::move(responder)};
  }
  shell::CommandAnswer next() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [&] { return taken_ < answers_.size(); }));
    if (taken_ >= answers_.size()) return {};
    return answers_[taken_++];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<shell::CommandAnswer> answers_;
  std::size_t taken_ = 0;
};

class AppRuleCommandsTest : public ::testing::Test {
 protected:
  shell::CommandAnswer run(std::string name, json args = json::object()) {
    auto call = answers.call(std::move(name), std::move(args));
    run_app_rule_command(rules, call);
    return answers.next();
  }

  os::ScriptedWindows windows;
  MemoryLanes lanes;
  AppRules rules{lanes, windows};
  Answers answers;
};

TEST_F(AppRuleCommandsTest, BodiesAnswerWithTheView) {
  auto saved = run("dictation_app_rules_save", {{"app", R"(C:\Apps\Slack.exe)"}, {"values", {{"language", "de"}}}});
  ASSERT_TRUE(saved.ok) << saved.value.dump();
  EXPECT_EQ(saved.value["rules"], json::parse(R"([{"app":"slack.exe","values":{"language":"de"}}])"));
  EXPECT_EQ(saved.value["line"], "Rules sync between your PCs.");

  auto toned = run("dictation_app_tone", {{"app", "slack.exe"}, {"tone", "formal"}});
  ASSERT_TRUE(toned.ok) << toned.value.dump();
  ASSERT_EQ(toned.value["styles"].size(), 1u);
  EXPECT_EQ(toned.value["styles"][0]["name"], "Slack");
  EXPECT_EQ(toned.value["styles"][0]["tone"], "formal");
  EXPECT_EQ(toned.value["rules"][0]["values"]["styleId"], toned.value["styles"][0]["id"]);

  // No tone clears the own style's tone; the style stays.
  auto cleared = run("dictation_app_tone", {{"app", "slack.exe"}, {"tone", nullptr}});
  ASSERT_TRUE(cleared.ok);
  EXPECT_EQ(cleared.value["styles"][0]["tone"], nullptr);

  auto removed = run("dictation_app_style_remove", {{"app", "slack.exe"}});
  ASSERT_TRUE(removed.ok);
  EXPECT_EQ(removed.value["styles"], json::array());
  EXPECT_EQ(removed.value["rules"], json::parse(R"([{"app":"slack.exe","values":{"language":"de"}}])"));

  auto deleted = run("dictation_app_rules_delete", {{"app", "slack.exe"}});
  ASSERT_TRUE(deleted.ok);
  EXPECT_EQ(deleted.value["rules"], json::array());
  EXPECT_EQ(run("dictation_app_rules_view").value["loaded"], true);
}

TEST_F(AppRuleCommandsTest, ArgumentsAndErrors) {
  struct Case {
    const char* name;
    json args;
    json answer;
  };
  const Case cases[] = {
      {"dictation_app_rules_save", {{"values", json::object()}}, "missing required key app"},
      {"dictation_app_rules_save", {{"app", "a.exe"}, {"values", {{"language", 1}}}}, nullptr},
      {"dictation_app_tone", {{"app", "a.exe"}, {"tone", "Casual"}},
       {{"code", "invalid_request"}, {"message", "not a tone"}}},
      {"dictation_app_tone", {{"app", R"(C:\Apps\)"}}, {{"code", "invalid_request"}, {"message", "not an app"}}},
      {"dictation_app_rules_save", {{"app", R"(C:\Apps\)"}, {"values", json::object()}},
       {{"code", "invalid_request"}, {"message", "not a valid app rule"}}},
      {"dictation_app_icon", {{"app", "a.exe"}}, {{"code", "unavailable"}, {"message", "not an app rule command"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const auto answer = run(c.name, c.args);
    EXPECT_FALSE(answer.ok);
    if (c.answer.is_string()) {
      EXPECT_NE(answer.value.get<std::string>().find(c.answer.get<std::string>()), std::string::npos)
          << answer.value.dump();
    } else if (c.answer.is_null()) {
      EXPECT_TRUE(answer.value.is_string()) << answer.value.dump();  // the shell's refusal text
    } else {
      EXPECT_EQ(answer.value, c.answer);
    }
  }
  EXPECT_TRUE(lanes.stores["rules"].empty());

  // The lane's error is the answer, unchanged.
  lanes.failing = "styles";
  EXPECT_EQ(run("dictation_app_tone", {{"app", "a.exe"}, {"tone", "casual"}}).value,
            (json{{"code", "storage"}, {"message", "the account store is locked"}}));
  EXPECT_EQ(run("dictation_app_rules_view").value["styles"], json::array());
}

// The process-wide rules: start-up, the refresh thread, its event and its wakes. Set up once per
// process, so one test holds the whole story.
TEST(AppRulesService, StartsOnceRefreshesOnWakesAndTellsTheFrontEnd) {
  zuvo::testing::TempDir dir;
  ASSERT_TRUE(platform::stage_log_open(dir.path()));
  auto app = make_test_app();
  std::mutex mutex;
  std::condition_variable heard;
  int events = 0;
  app.listen(std::string(kAppRulesEvent), [&](const shell::Event&) {
    {
      std::lock_guard lock(mutex);
      ++events;
    }
    heard.notify_all();
  });
  auto wait_for_events = [&](int n) {
    std::unique_lock lock(mutex);
    return heard.wait_for(lock, std::chrono::seconds(30), [&] { return events >= n; });
  };

  EXPECT_EQ(app_rules_service(), nullptr);
  wake_app_rules();  // before start-up: nothing
  static MemoryLanes lanes;
  static os::ScriptedWindows windows;
  ASSERT_TRUE(start_app_rules(app, lanes, windows));
  AppRules* rules = app_rules_service();
  ASSERT_NE(rules, nullptr);
  ASSERT_TRUE(wait_for_events(1));  // the first read fills the empty cache

  // A save wakes the worker, which sees the change.
  ASSERT_TRUE(rules->save("winword.exe", {{"language", "de"}}));
  ASSERT_TRUE(wait_for_events(2));
  EXPECT_EQ(rules->peek_app_settings(R"(C:\Office\WINWORD.EXE)").language, "de");

  // A rule synced in from another PC shows after the next sign-in event.
  {
    std::lock_guard lock(lanes.mutex);
    auto& rule = lanes.stores["rules"].begin()->second;
    rule["fields"]["language"]["value"] = "fr";
  }
  ASSERT_TRUE(app.emit(std::string(platform::kSignInEvent), json::object()));
  ASSERT_TRUE(wait_for_events(3));
  EXPECT_EQ(rules->peek_app_settings("winword.exe").language, "fr");

  // A second start-up keeps the first set-up.
  ClosedAccountLanes closed;
  ASSERT_TRUE(start_app_rules(app, closed, windows));
  EXPECT_EQ(app_rules_service(), rules);

  platform::stage_log_flush(std::chrono::seconds(30));
  std::ifstream log(dir.path() / platform::kStageLogFileName);
  std::string line;
  int reads = 0;
  while (std::getline(log, line)) reads += line.find("app rules") != std::string::npos;
  EXPECT_GE(reads, 3);
  EXPECT_EQ(closed.lane_request("rules", json::object()).error().kind, "not_open");
}

}  // namespace
}  // namespace zuvo::hub::dictation::app_rules
