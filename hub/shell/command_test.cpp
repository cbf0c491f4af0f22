#include "hub/shell/command.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "hub/shell/shell_test_support.h"

namespace zuvo::hub::shell {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

CommandAnswer answer_of(std::future<CommandAnswer>& f) {
  EXPECT_EQ(f.wait_for(30s), std::future_status::ready);
  return f.get();
}

TEST(ResponderTest, AnswersExactlyOnce) {
  std::vector<CommandAnswer> answers;
  {
    Responder r("cmd", [&](CommandAnswer a) { answers.push_back(std::move(a)); });
    r.resolve(json{{"a", 1}});
    r.reject(json("late"));  // ignored, logged as a fault
    EXPECT_TRUE(r.answered());
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (CommandAnswer{true, json{{"a", 1}}}));
}

TEST(ResponderTest, DroppedOrOverwrittenWithoutAnswerRejects) {
  std::vector<CommandAnswer> answers;
  auto sink = [&](CommandAnswer a) { answers.push_back(std::move(a)); };
  { Responder r("dropped", sink); }
  {
    Responder moved_into("kept", sink);
    Responder r("replaced", sink);
    moved_into = std::move(r);  // the replaced responder never answered
    moved_into.resolve(json(true));
  }
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], (CommandAnswer{false, dropped_command_error()}));
  EXPECT_EQ(answers[1], (CommandAnswer{false, dropped_command_error()}));
  EXPECT_EQ(answers[2], (CommandAnswer{true, json(true)}));
}

// The command bridge through a running App.
class CommandBridgeTest : public ::testing::Test {
 protected:
  void start(AppBuilder builder) {
    auto app = builder.build();
    ASSERT_TRUE(app) << app.error().message;
    app_.emplace(*app);
    loop_.emplace(*app);
  }

  std::optional<App> app_;
  std::optional<LoopThread> loop_;
};

TEST_F(CommandBridgeTest, CallsReachTheHandlerWithNameArgumentsAndWindowAndGetOneAnswer) {
  Recorder<std::pair<std::string, std::string>> seen;  // (name, window)
  Recorder<bool> on_main;
  AppBuilder builder(test_config({window_named("main"), window_named("lane-meetings-pill")}));
  builder.command_handler([&](App& app, CommandCall& call) {
    seen.add({call.name, call.window_label});
    on_main.add(app.is_main_thread());
    if (call.name == "shell_echo") {
      call.responder.resolve(call.args);
      return true;
    }
    if (call.name == "shell_fail") {
      call.responder.reject(json{{"code", "unavailable"}, {"message", "not now"}});
      return true;
    }
    if (call.name == "shell_later") {
      // Answered from another thread after the handler returned.
      std::thread([r = std::move(call.responder)]() mutable { r.resolve(json("later")); }).detach();
      return true;
    }
    if (call.name == "shell_forgets") {
      Responder dropped = std::move(call.responder);
      return true;
    }
    return false;
  });
  builder.command_permission([](const CallSource& source) -> std::optional<std::string> {
    if (source.window_label.starts_with("lane-") && source.command == "shell_secret") {
      return "Command " + source.command + " not allowed by ACL";
    }
    return std::nullopt;
  });
  builder.plugin({"log", {}, {}, [](App&, CommandCall& call) {
                    if (call.name != "plugin:log|log") return false;
                    call.responder.resolve(json(nullptr));
                    return true;
                  }});
  start(std::move(builder));

  struct Case {
    const char* window;
    const char* name;
    json args;
    CommandAnswer expected;
  };
  const Case cases[] = {
      {"main", "shell_echo", json{{"zeta", 1}, {"alpha", "x"}}, {true, json{{"zeta", 1}, {"alpha", "x"}}}},
      {"lane-meetings-pill", "shell_echo", json::object(), {true, json::object()}},
      {"main", "shell_fail", json::object(), {false, json{{"code", "unavailable"}, {"message", "not now"}}}},
      {"main", "shell_later", json::object(), {true, json("later")}},
      {"main", "shell_forgets", json::object(), {false, dropped_command_error()}},
      {"main", "shell_unknown", json::object(), {false, json("Command shell_unknown not found")}},
      {"main", "", json::object(), {false, json("Command  not found")}},
      {"lane-meetings-pill", "shell_secret", json::object(), {false, json("Command shell_secret not allowed by ACL")}},
      {"main", "plugin:log|log", json{{"message", "hi"}}, {true, json(nullptr)}},
      {"main", "plugin:log|other", json::object(), {false, json("Command other not found")}},
      {"main", "plugin:nope|log", json::object(), {false, json("plugin nope not found")}},
      {"gone", "shell_echo", json::object(), {false, json("window gone not found")}},
      {"main", "shell_echo", json::array(), {false, json("invalid args for command shell_echo: not an object")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.name);
    auto future = app_->invoke(c.window, c.name, c.args);
    EXPECT_EQ(answer_of(future), c.expected);
  }
  for (bool main : on_main.values()) EXPECT_TRUE(main);
  EXPECT_EQ(seen.values().front(), (std::pair<std::string, std::string>{"shell_echo", "main"}));
}

TEST_F(CommandBridgeTest, CallAfterTheLoopEndedIsRejectedNotLost) {
  AppBuilder builder(test_config({window_named("main")}));
  builder.command_handler([](App&, CommandCall& call) {
    call.responder.resolve(json(1));
    return true;
  });
  start(std::move(builder));
  app_->exit(0);
  ASSERT_EQ(loop_->wait_exit(), 0);
  auto future = app_->invoke("main", "shell_echo");
  EXPECT_EQ(answer_of(future), (CommandAnswer{false, dropped_command_error()}));
}

TEST_F(CommandBridgeTest, PermissionCheckSeesThePageAddressOfTheCallingWindow) {
  auto remote = window_named("lane-agent-web");
  remote.url = "https://example.test/page";
  AppBuilder builder(test_config({window_named("main"), remote}));
  Recorder<std::string> pages;
  builder.command_permission([&](const CallSource& source) -> std::optional<std::string> {
    pages.add(source.page_url);
    return std::nullopt;
  });
  builder.command_handler([](App&, CommandCall& call) {
    call.responder.resolve(json(true));
    return true;
  });
  start(std::move(builder));
  for (const char* window : {"main", "lane-agent-web"}) {
    auto future = app_->invoke(window, "shell_echo");
    EXPECT_EQ(answer_of(future), (CommandAnswer{true, json(true)}));
  }
  EXPECT_EQ(pages.values(), (std::vector<std::string>{"http://zuvo.localhost/index.html", "https://example.test/page"}));
}

}  // namespace
}  // namespace zuvo::hub::shell
