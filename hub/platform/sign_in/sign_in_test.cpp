#include "hub/platform/sign_in/sign_in.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "hub/platform/build_channel.h"
#include "hub/platform/stage_log/stage_log.h"
#include "hub/shell/app_builder.h"
#include "testing/temp_home.h"

namespace zuvo::hub::platform {
namespace {

TEST(SignInCallback, LogsOnlyTheShapeOfTheFirstCallbackArgument) {
  testing::TempHome home;
  ASSERT_TRUE(stage_log_open(home.config() / "stage"));
  auto app = shell::AppBuilder(shell::AppConfig{{"com.test.signin", "T", "1"}, {}, {}}).build();
  ASSERT_TRUE(app);
  handle_sign_in_callback_arguments(*app, {"hub", "--background"});
  handle_sign_in_callback_arguments(
      *app, {"hub", "ZUVO-DEV://Sign-In/Done?state=secretstate&code=secretcode&&flag#frag", "zuvo-dev://second"});
  stage_log_flush(std::chrono::seconds(30));
  std::ifstream in(*stage_log_path());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("  sign-in callback  received left=zuvo-dev://sign-in/done keys=state,code,flag "
                      "fragment=true state_length=11 sign_in=unavailable\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("second"), std::string::npos);
  EXPECT_EQ(text.find("sign-in callback", text.find("sign-in callback") + 1), std::string::npos);
}

TEST(DeveloperBuildPlugin, TellsPagesTheKindOfBuild) {
  const auto plugin = developer_build_plugin();
  EXPECT_EQ(plugin.name, "zuvo-developer-build");
  ASSERT_EQ(plugin.init_scripts.size(), 1u);
  EXPECT_TRUE(plugin.init_scripts[0] == "window.__ZUVO_DEVELOPER_BUILD__ = true;" ||
              plugin.init_scripts[0] == "window.__ZUVO_DEVELOPER_BUILD__ = false;");
  EXPECT_EQ(plugin.init_scripts[0].find("true") != std::string::npos, developer_access_blocked());
}

using nlohmann::json;

shell::App two_window_app() {
  shell::WindowConfig main_window, lane;
  lane.label = "lane-meetings-pill";
  auto app = shell::AppBuilder(shell::AppConfig{{"com.zuvo.signin", "Zuvo", "0.0.1"}, {main_window, lane}, {}}).build();
  if (!app) std::abort();
  return *app;
}

std::vector<json> check_events(const shell::App& app, const std::string& label) {
  std::vector<json> payloads;
  for (const auto& event : app.emitted(label)) {
    if (event.name == kDeveloperCheckEvent) payloads.push_back(event.payload);
  }
  return payloads;
}

TEST(DeveloperCheckState, StartsAsNoneAndEverySetReachesEveryWindow) {
  auto app = two_window_app();
  EXPECT_EQ(developer_check_state(), std::nullopt);
  set_developer_check_state(app, DeveloperCheckState::checking);
  set_developer_check_state(app, DeveloperCheckState::not_team);
  set_developer_check_state(app, DeveloperCheckState::failed);
  set_developer_check_state(app, std::nullopt);
  const std::vector<json> sent{"checking", "notTeam", "failed", nullptr};
  EXPECT_EQ(check_events(app, "main"), sent);
  EXPECT_EQ(check_events(app, "lane-meetings-pill"), sent);
  EXPECT_EQ(developer_check_state(), std::nullopt);
  EXPECT_EQ(developer_check_log_text(DeveloperCheckState::not_team), "NotTeam");
}

TEST(DeveloperCheckState, ResetOnlyWhileTheGateIsClosed) {
  ::setenv("ZUVO_HUB_BUILD_CHANNEL", "stable", 1);
  auto app = two_window_app();
  ASSERT_FALSE(developer_access_blocked());
  reset_developer_check(app);
  EXPECT_TRUE(check_events(app, "main").empty());
  EXPECT_EQ(developer_check_state(), std::nullopt);
  ::unsetenv("ZUVO_HUB_BUILD_CHANNEL");
}

TEST(DeveloperCheckState, ResetInADeveloperBuildWithoutAccessSaysChecking) {
  ::setenv("ZUVO_HUB_BUILD_CHANNEL", "developer", 1);
  auto app = two_window_app();
  ASSERT_TRUE(developer_access_blocked());
  reset_developer_check(app);
  EXPECT_EQ(check_events(app, "main"), std::vector<json>{"checking"});
  EXPECT_EQ(developer_check_state(), DeveloperCheckState::checking);
  // A result for nobody's session changes nothing.
  report_developer_check(app, std::nullopt, TeamAnswer::not_team, false);
  report_developer_check(app, SessionKey{"acct", 1}, TeamAnswer::unknown, false);
  EXPECT_EQ(developer_check_state(), DeveloperCheckState::checking);
  ::unsetenv("ZUVO_HUB_BUILD_CHANNEL");
}

TEST(DeveloperCheckOutcome, OnlyACurrentCheckWhileBlockedChangesTheState) {
  using enum TeamAnswer;
  const SessionKey key{"acct-1", 7};
  const SessionLookup signed_in{SessionLookupKind::signed_in, key};
  const SessionLookup newer{SessionLookupKind::signed_in, SessionKey{"acct-1", 8}};
  const SessionLookup nobody{};
  const SessionLookup other{SessionLookupKind::unreadable, std::nullopt};
  struct Case {
    SessionLookup now;
    std::optional<SessionKey> checked;
    TeamAnswer team;
    bool saved;
    bool blocked;
    std::optional<DeveloperCheckState> state;
  };
  const Case cases[] = {
      {signed_in, key, unknown, false, true, DeveloperCheckState::failed},
      {signed_in, key, not_team, false, true, DeveloperCheckState::not_team},
      {signed_in, key, team, false, true, DeveloperCheckState::failed},
      {signed_in, key, team, true, true, std::nullopt},  // the relaunch takes over
      {signed_in, key, not_team, false, false, std::nullopt},
      {newer, key, not_team, false, true, std::nullopt},  // a fresh sign-in: another binding epoch
      {other, key, not_team, false, true, std::nullopt},
      {other, std::nullopt, not_team, false, true, DeveloperCheckState::not_team},
      {nobody, std::nullopt, unknown, false, true, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(developer_check_outcome(c.now, c.checked, c.team, c.saved, c.blocked), c.state) << "case " << i;
  }
}

}  // namespace
}  // namespace zuvo::hub::platform
