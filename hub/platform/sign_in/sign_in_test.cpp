#include "hub/platform/sign_in/sign_in.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zuvo::hub::platform
