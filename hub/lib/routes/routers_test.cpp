#include "hub/lib/routes/routers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/lib/command_routing.h"
#include "hub/lib/routes/command_tables.h"
#include "hub/lib/routes/routes_test_support.h"
#include "hub/platform/sign_in/sign_in.h"

namespace zuvo::hub {

namespace {

using nlohmann::json;
using Router = bool (*)(shell::App&, shell::CommandCall&);

struct RouterCase {
  std::string_view prefix;
  Router route;
  CommandTable (*table)();
  std::size_t count;
  std::size_t at_once;
  std::size_t argless;
  std::size_t shortest;  // 0 where no length range is given
  std::size_t longest;
  std::vector<std::string_view> spot;  // names quoted where the commands are described
};

const std::vector<RouterCase>& router_cases() {
  static const std::vector<RouterCase> cases{
      {"shell_", route_shell_command, shell_command_table, 8, 1, 0, 0, 0,
       {"shell_quit_state", "shell_quit_answer", "shell_set_autostart", "shell_get_autostart",
        "shell_debug_stall_exit", "shell_lane_window_drawn", "shell_page_error", "shell_window_look"}},
      {"platform_", route_platform_command, platform_command_table, 80, 4, 0, 14, 47,
       {"platform_about", "platform_developer_reset_onboarding_and_restart", "platform_journal_set",
        "platform_journal_view", "platform_sign_in_state", "platform_sign_in_start", "platform_sign_in_cancel",
        "platform_sign_out", "platform_developer_gate", "platform_developer_check", "platform_developer_retry",
        "platform_developer_switch_account", "platform_install_beta", "platform_update_hold_draft",
        "platform_debug_panic", "platform_debug_thread_panic", "platform_sync_recovery_buttons",
        "platform_onboarding_close_replay", "platform_report_problem_close"}},
      {"dictation_", route_dictation_command, dictation_command_table, 79, 1, 20, 16, 35,
       {"dictation_local_offered", "dictation_models", "dictation_models_cancel", "dictation_models_developer",
        "dictation_models_developer_download", "dictation_models_download", "dictation_powers",
        "dictation_powers_set", "dictation_shortcut_record", "dictation_shortcut_record_stop",
        "dictation_pet_view", "dictation_pet_cancel", "dictation_pill_state", "dictation_history_recording_audio",
        "dictation_words_view"}},
      {"meetings_", route_meetings_command, meetings_command_table, 127, 8, 12, 12, 34,
       {"meetings_list", "meetings_follow_up", "meetings_follow_ups", "meetings_ai_apps", "meetings_ai_apps_set",
        "meetings_calendar_starting", "meetings_calendar_starting_dismiss", "meetings_save_notice",
        "meetings_save_notice_dismiss", "meetings_notes_picker", "meetings_player_stamp",
        "meetings_typed_notes_set", "meetings_share_button", "meetings_retry_library_saves", "meetings_waveform"}},
      {"agent_", route_agent_command, agent_command_table, 39, 0, 0, 0, 0,
       {"agent_accounts", "agent_connection_status", "agent_read_aloud_clipboard",
        "agent_ask_zuvo_shortcut_use_default", "agent_set_speech_voice_and_preview", "agent_stop_voice_preview"}},
      {"remote_", route_remote_command, remote_command_table, 5, 0, 0, 0, 0,
       {"remote_state", "remote_allow", "remote_deny", "remote_remove", "remote_fix_firewall"}},
  };
  return cases;
}

// Commands whose answers are built; every other known name answers "unavailable".
const std::set<std::string_view, std::less<>> kBuilt{"dictation_history_commit_deletes", "dictation_history_comparisons", "dictation_history_copy", "dictation_history_delete",
                                                     "dictation_history_edit", "dictation_history_favorite", "dictation_history_page",
                                                     "dictation_history_recent", "dictation_history_undo_delete",
                                                     "dictation_local_offered",  "meetings_notes_picker",
                                                     "platform_developer_check", "platform_developer_retry",
                                                     "platform_install_beta",    "platform_settings_get",
                                                     "platform_settings_retry",  "platform_settings_set",
                                                     "platform_sign_in_cancel",  "platform_sign_in_start",
                                                     "platform_sign_in_state",   "platform_sign_out"};
// Built commands answered later on the command runtime (see settings_commands_test.cpp).
const std::set<std::string_view, std::less<>> kAnsweredLater{
    "dictation_history_undo_delete",
    "platform_settings_get",  "platform_settings_retry", "platform_sign_in_cancel",
    "platform_sign_in_start", "platform_sign_in_state",  "platform_sign_out"};

class RoutersTest : public ::testing::Test {
 protected:
  struct Outcome {
    bool handled = false;
    bool answered_before_return = false;
  };
  Outcome route(Router router, std::string name, json args = json::object()) {
    auto call = log_.call(std::move(name), std::move(args));
    Outcome outcome;
    outcome.handled = router(app_, call);
    outcome.answered_before_return = call.responder.answered();
    return outcome;
  }

  shell::App app_ = make_test_app();
  AnswerLog log_;
};

TEST_F(RoutersTest, TablesHoldTheDescribedNumberOfNames) {
  std::size_t total = 0;
  for (const RouterCase& c : router_cases()) {
    SCOPED_TRACE(c.prefix);
    const CommandTable table = c.table();
    total += table.size();
    EXPECT_EQ(table.size(), c.count);
    EXPECT_EQ(std::ranges::count(table, CommandWay::at_once, &CommandEntry::way), static_cast<long>(c.at_once));
    EXPECT_EQ(std::ranges::count(table, CommandWay::argless_task, &CommandEntry::way), static_cast<long>(c.argless));
    if (c.shortest != 0) {
      EXPECT_EQ(std::ranges::min(table, {}, [](const CommandEntry& e) { return e.name.size(); }).name.size(),
                c.shortest);
      EXPECT_EQ(std::ranges::max(table, {}, [](const CommandEntry& e) { return e.name.size(); }).name.size(),
                c.longest);
    }
    for (std::string_view name : c.spot) {
      EXPECT_NE(std::ranges::find(table, name, &CommandEntry::name), table.end()) << name;
    }
  }
  EXPECT_EQ(total, 338u);
}

TEST_F(RoutersTest, WaysOfAnsweringFollowTheTables) {
  struct WayCase {
    CommandTable (*table)();
    std::string_view name;
    CommandWay way;
  };
  const WayCase cases[] = {
      {meetings_command_table, "meetings_list", CommandWay::task},
      {meetings_command_table, "meetings_save_notice", CommandWay::argless_task},
      {meetings_command_table, "meetings_pill_view", CommandWay::argless_task},
      {meetings_command_table, "meetings_trim_range", CommandWay::at_once},
      {meetings_command_table, "meetings_share_password_problem", CommandWay::at_once},
      {dictation_command_table, "dictation_models_download", CommandWay::argless_task},
      {dictation_command_table, "dictation_pet_view", CommandWay::task},
      {dictation_command_table, "dictation_settings_view", CommandWay::argless_task},
      {dictation_command_table, "dictation_local_offered", CommandWay::at_once},
      {platform_command_table, "platform_install_beta", CommandWay::at_once},
      {platform_command_table, "platform_developer_retry", CommandWay::at_once},
      {platform_command_table, "platform_developer_check", CommandWay::at_once},
      {platform_command_table, "platform_update_hold_draft", CommandWay::at_once},
      {platform_command_table, "platform_developer_gate", CommandWay::task},
      {shell_command_table, "shell_window_look", CommandWay::at_once},
      {shell_command_table, "shell_page_error", CommandWay::task},
  };
  for (const WayCase& c : cases) {
    const CommandTable table = c.table();
    const auto it = std::ranges::find(table, c.name, &CommandEntry::name);
    ASSERT_NE(it, table.end()) << c.name;
    EXPECT_EQ(it->way, c.way) << c.name;
  }
}

TEST_F(RoutersTest, EveryKnownNameIsHandledByItsRouterAloneAndAnsweredOnce) {
  for (const RouterCase& c : router_cases()) {
    for (const CommandEntry& entry : c.table()) {
      const std::string name(entry.name);
      SCOPED_TRACE(name);
      if (kAnsweredLater.contains(entry.name)) continue;
      log_.answers.clear();
      const Outcome outcome = route(c.route, name, {{"unexpected", 1}});
      EXPECT_TRUE(outcome.handled);
      // Nothing starts a task yet, so every answer is given before the router returns.
      EXPECT_TRUE(outcome.answered_before_return);
      ASSERT_EQ(log_.answers.size(), 1u);
      if (!kBuilt.contains(entry.name)) {
        EXPECT_FALSE(log_.answers[0].ok);
        EXPECT_EQ(log_.answers[0].value.dump(),
                  R"({"code":"unavailable","message":"the command )" + name + R"( is not available in this version"})");
      }
      for (const RouterCase& other : router_cases()) {
        if (other.prefix == c.prefix) continue;
        EXPECT_FALSE(route(other.route, name).handled) << other.prefix;
      }
    }
  }
}

TEST_F(RoutersTest, SignInCommandsWithoutSignInSetUpAnswerLater) {
  const std::pair<std::string, std::string> cases[] = {
      {"platform_sign_in_state", R"({"available":false,"email":null,"initials":"?","label":"Sign in",)"
                                 R"("lastFailure":null,"phase":null,"picture":null,"signedIn":false,"signedInWith":null})"},
      {"platform_sign_in_start", R"({"code":"not_signed_in","message":"sign-in is not set up"})"},
      {"platform_sign_in_cancel", R"({"code":"not_signed_in","message":"sign-in is not set up"})"},
      {"platform_sign_out", R"({"code":"not_signed_in","message":"sign-in is not set up"})"},
  };
  for (const auto& [name, expected] : cases) {
    auto promise = std::make_shared<std::promise<shell::CommandAnswer>>();
    shell::Responder responder(name, [promise](shell::CommandAnswer answer) { promise->set_value(std::move(answer)); });
    shell::CommandCall call{name, json::object(), "main", std::move(responder)};
    auto answer = promise->get_future();
    EXPECT_TRUE(route_platform_command(app_, call));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    EXPECT_EQ(answer.get().value.dump(), expected) << name;
  }
}

TEST_F(RoutersTest, FixedTrueAnswersIgnoreArguments) {
  const std::pair<Router, std::string> cases[] = {{route_dictation_command, "dictation_local_offered"},
                                                 {route_meetings_command, "meetings_notes_picker"}};
  for (const auto& [router, name] : cases) {
    for (const json& args : {json::object(), json{{"x", 1}}, json::array({1, 2})}) {
      log_.answers.clear();
      EXPECT_TRUE(route(router, name, args).answered_before_return) << name;
      ASSERT_EQ(log_.answers.size(), 1u);
      EXPECT_EQ(log_.answers[0], (shell::CommandAnswer{true, json(true)}));
    }
  }
}

TEST_F(RoutersTest, DeveloperRetryWithNobodySignedInAnswersNullAndSendsNothing) {
  const Outcome outcome = route(route_platform_command, "platform_developer_retry");
  EXPECT_TRUE(outcome.handled);
  EXPECT_TRUE(outcome.answered_before_return);
  ASSERT_EQ(log_.answers.size(), 1u);
  EXPECT_EQ(log_.answers[0], (shell::CommandAnswer{true, json(nullptr)}));
  EXPECT_TRUE(app_.emitted("main").empty());
}

TEST_F(RoutersTest, DeveloperCheckAnswersTheStateAsItIsNow) {
  EXPECT_TRUE(route(route_platform_command, "platform_developer_check").answered_before_return);
  platform::set_developer_check_state(app_, platform::DeveloperCheckState::checking);
  route(route_platform_command, "platform_developer_check");
  platform::set_developer_check_state(app_, platform::DeveloperCheckState::not_team);
  route(route_platform_command, "platform_developer_check", {{"ignored", true}});
  ASSERT_EQ(log_.answers.size(), 3u);
  // Nothing before any sign-in, then each state in its JSON form.
  EXPECT_EQ(log_.answers[0], (shell::CommandAnswer{true, json(nullptr)}));
  EXPECT_EQ(log_.answers[1], (shell::CommandAnswer{true, json("checking")}));
  EXPECT_EQ(log_.answers[2], (shell::CommandAnswer{true, json("notTeam")}));
}

TEST(InstallBeta, OpensTheInstallerAddressInTheBrowser) {
  auto opener = std::make_shared<os::RecordingUrlOpener>();
  auto app = make_test_app(opener);
  AnswerLog log;
  auto call = log.call("platform_install_beta");
  ASSERT_TRUE(route_platform_command(app, call));
  ASSERT_EQ(log.answers.size(), 1u);
  EXPECT_EQ(log.answers[0], (shell::CommandAnswer{true, json(nullptr)}));
  EXPECT_EQ(opener->opened(), std::vector<std::string>{std::string(kBetaInstallerAddress)});
  EXPECT_TRUE(kBetaInstallerAddress.starts_with("https://"));
  EXPECT_TRUE(kBetaInstallerAddress.ends_with("/windows/beta/RoduRoz-Setup.exe"));
}

// A browser that refuses every address, as when there is no default browser.
class RefusingOpener final : public os::UrlOpener {
 public:
  base::Status open_url(std::string_view) override { return base::fail("unavailable", "no handler"); }
};

TEST(InstallBeta, WithoutABrowserAnswersTheBrowserError) {
  for (std::shared_ptr<os::UrlOpener> opener : {std::shared_ptr<os::UrlOpener>(std::make_shared<RefusingOpener>()),
                                                std::shared_ptr<os::UrlOpener>()}) {
    auto app = make_test_app(opener);
    AnswerLog log;
    auto call = log.call("platform_install_beta");
    ASSERT_TRUE(route_platform_command(app, call));
    ASSERT_EQ(log.answers.size(), 1u);
    EXPECT_EQ(log.answers[0].value.dump(), R"({"code":"browser","message":"the browser could not be opened"})");
    EXPECT_FALSE(log.answers[0].ok);
  }
}

// Names one character longer or shorter, or in another case, are other names.
TEST_F(RoutersTest, NearMissesOfKnownNamesAreNotHandled) {
  for (const RouterCase& c : router_cases()) {
    const CommandTable table = c.table();
    auto known = [&](const std::string& name) {
      return std::ranges::find(table, name, &CommandEntry::name) != table.end();
    };
    for (const CommandEntry& entry : table) {
      const std::string name(entry.name);
      std::string first_upper = name, last_upper = name;
      first_upper.front() = static_cast<char>(std::toupper(first_upper.front()));
      last_upper.back() = static_cast<char>(std::toupper(last_upper.back()));
      for (const std::string& miss :
           {name + "s", name + "_", name + " ", " " + name, name.substr(0, name.size() - 1), name.substr(1),
            first_upper, last_upper, name + std::string(1, '\0')}) {
        if (known(miss)) continue;  // e.g. "meetings_follow_ups" cut short is "meetings_follow_up"
        log_.answers.clear();
        const Outcome outcome = route(c.route, miss);
        EXPECT_FALSE(outcome.handled) << miss;
        EXPECT_FALSE(outcome.answered_before_return) << miss;
      }
    }
  }
}

TEST_F(RoutersTest, NamesTheTablesDoNotHoldAreNotHandled) {
  const std::pair<Router, std::string_view> cases[] = {
      {route_platform_command, ""},
      {route_platform_command, "platform_"},
      {route_platform_command, "platform_about "},
      {route_platform_command, "Platform_about"},
      {route_platform_command, "platform_abou"},
      {route_platform_command, "platform_developer_reset_onboarding_and_restarts"},
      {route_platform_command, "platform_sync_devices_remove"},
      {route_platform_command, "platform_sync_recovery"},
      {route_platform_command, "meetings_list"},
      {route_meetings_command, "meetings_"},
      {route_meetings_command, "meetings_List"},
      {route_meetings_command, "meetings_lis"},
      {route_meetings_command, "meetings_lists"},
      {route_dictation_command, "dictation_Models"},
      {route_dictation_command, "dictation_model"},
      {route_agent_command, "agent_"},
      {route_agent_command, "agent_account"},
      {route_shell_command, "shell_"},
      {route_shell_command, "shell_window_looks"},
      {route_remote_command, "remote_"},
      {route_remote_command, "remote_states"},
  };
  for (auto [router, name] : cases) {
    const Outcome outcome = route(router, std::string(name));
    EXPECT_FALSE(outcome.handled) << name;
    EXPECT_FALSE(outcome.answered_before_return) << name;
  }
}

}  // namespace
}  // namespace zuvo::hub
