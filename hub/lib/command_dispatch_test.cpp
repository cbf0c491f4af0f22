#include "hub/lib/command_dispatch.h"

#include <gtest/gtest.h>

#include "hub/lib/command_answer.h"
#include "hub/shell/app_builder.h"

namespace zuvo::hub {
namespace {

// Routers that record which prefix got the call and know only "<prefix>known".
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() {
    for (std::string prefix : {"shell_", "platform_", "dictation_", "meetings_", "agent_", "remote_"}) {
      routes_.push_back({prefix, [this, prefix](shell::App&, shell::CommandCall& call) {
                           reached_.push_back(prefix);
                           if (call.name != prefix + "known" && !developer_access_allows(call.name)) return false;
                           call.responder.resolve(prefix);
                           return true;
                         }});
    }
  }

  struct Outcome {
    bool handled;
    std::optional<shell::CommandAnswer> answer;
  };

  Outcome dispatch(std::string name, bool blocked) {
    std::optional<shell::CommandAnswer> answer;
    shell::CommandCall call{.name = name, .args = nlohmann::json::object(), .window_label = "main",
                            .responder = shell::Responder(name, [&](shell::CommandAnswer a) { answer = a; })};
    const bool handled = dispatch_command_by_prefix(*app_, routes_, call, [blocked] { return blocked; });
    Outcome out{handled, answer};  // before the call is released
    if (!handled) {
      EXPECT_FALSE(call.responder.answered());
    }
    return out;
  }

  base::Result<shell::App> app_ = shell::AppBuilder(shell::AppConfig{{"com.test.dispatch", "T", "1"}, {}, {}}).build();
  std::vector<CommandPrefixRoute> routes_;
  std::vector<std::string> reached_;
};

const nlohmann::json kRefusal = {{"code", "developer_access_required"}, {"message", "sign in with a team account"}};

TEST_F(DispatchTest, ClosedGateLetsOnlyTheElevenNamesThrough) {
  for (auto name : kDeveloperAccessAllowList) {
    const auto out = dispatch(std::string(name), true);
    ASSERT_TRUE(out.handled && out.answer && out.answer->ok) << name;
  }
  for (std::string name : {"platform_sign_outx", "platform_sign_ou", "shell_window_looK", "dictation_known",
                           "nothing_here", "", "Shell_window_look"}) {
    const auto out = dispatch(name, true);
    ASSERT_TRUE(out.handled) << name;
    ASSERT_TRUE(out.answer) << name;
    EXPECT_FALSE(out.answer->ok) << name;
    EXPECT_EQ(out.answer->value, kRefusal) << name;
    EXPECT_EQ(out.answer->value.dump(), R"({"code":"developer_access_required","message":"sign in with a team account"})");
  }
  EXPECT_EQ(reached_.size(), kDeveloperAccessAllowList.size());
}

TEST_F(DispatchTest, OpenGateSendsEachNameToTheFirstMatchingPrefixOnly) {
  EXPECT_EQ(dispatch("meetings_known", false).answer->value, "meetings_");
  EXPECT_EQ(dispatch("remote_known", false).answer->value, "remote_");
  reached_.clear();
  for (std::string name : {"", "nothing_known", "Shell_known", "platform_", "platform_unknown"}) {
    const auto out = dispatch(name, false);
    EXPECT_FALSE(out.handled) << name;
    EXPECT_FALSE(out.answer) << name;
  }
  EXPECT_EQ(reached_, (std::vector<std::string>{"platform_", "platform_"}));
}

TEST(CommandError, WritesCodeThenMessage) {
  EXPECT_EQ(CommandError({"panic", "the command stopped on an internal error"}).to_json().dump(),
            R"({"code":"panic","message":"the command stopped on an internal error"})");
}

TEST(CommandPrefixTable, SixPrefixesInOrder) {
  std::vector<std::string> prefixes;
  for (const auto& route : build_command_prefix_table()) prefixes.push_back(route.prefix);
  EXPECT_EQ(prefixes, (std::vector<std::string>{"shell_", "platform_", "dictation_", "meetings_", "agent_", "remote_"}));
}

}  // namespace
}  // namespace zuvo::hub
