#include "hub/lib/routes/command_table.h"

#include <array>

#include <gtest/gtest.h>

#include "hub/lib/routes/routes_test_support.h"

namespace zuvo::hub {
namespace {

using nlohmann::json;
using enum CommandWay;

// Bodies that record what reached them and answer with it.
void echo_arguments(shell::App&, shell::CommandCall& call) { call.responder.resolve(call.args); }

constexpr auto kTable = std::to_array<CommandEntry>({
    {"x_args", task, echo_arguments},
    {"x_at_once", at_once, answer_true},
    {"x_no_args", argless_task, echo_arguments},
    {"x_unbuilt", task},
    {"x_unbuilt_no_args", argless_task},
});
static_assert(names_strictly_ascending(kTable));
static_assert(names_start_with(kTable, "x_"));

constexpr auto kDuplicate = std::to_array<CommandEntry>({{"a_b"}, {"a_b"}});
constexpr auto kUnsorted = std::to_array<CommandEntry>({{"a_c"}, {"a_b"}});
constexpr auto kByteOrder = std::to_array<CommandEntry>({{"a_Z"}, {"a_a"}});  // upper case sorts first
static_assert(!names_strictly_ascending(kDuplicate));
static_assert(!names_strictly_ascending(kUnsorted));
static_assert(names_strictly_ascending(kByteOrder));
static_assert(!names_start_with(std::to_array<CommandEntry>({{"x_"}}), "x_"));  // a bare prefix is no name
static_assert(!names_start_with(std::to_array<CommandEntry>({{"y_a"}}), "x_"));

TEST(FindCommandTest, MatchesWholeNamesOnly) {
  for (const CommandEntry& entry : kTable) {
    const CommandEntry* found = find_command(kTable, entry.name);
    ASSERT_NE(found, nullptr) << entry.name;
    EXPECT_EQ(found->name, entry.name);
  }
  for (std::string_view name : {"", "x_", "x_arg", "x_argsx", "X_args", "x_unbuilt_", "x_unbuilt_no_arg", "z"}) {
    EXPECT_EQ(find_command(kTable, name), nullptr) << name;
  }
  EXPECT_EQ(find_command(CommandTable{}, "x_args"), nullptr);
}

class RouteByTableTest : public ::testing::Test {
 protected:
  bool route(std::string name, json args = json::object()) {
    auto call = log_.call(std::move(name), std::move(args));
    const bool handled = route_by_table(kTable, app_, call);
    unanswered_after_route_ = !call.responder.answered();
    return handled;
  }

  shell::App app_ = make_test_app();
  AnswerLog log_;
  bool unanswered_after_route_ = false;
};

TEST_F(RouteByTableTest, TaskBodyGetsTheWholeCall) {
  EXPECT_TRUE(route("x_args", {{"on", true}}));
  ASSERT_EQ(log_.answers.size(), 1u);
  EXPECT_EQ(log_.answers[0], (shell::CommandAnswer{true, json{{"on", true}}}));
}

TEST_F(RouteByTableTest, ArgumentLessBodySeesNoArguments) {
  EXPECT_TRUE(route("x_no_args", {{"on", true}, {"id", "a"}}));
  ASSERT_EQ(log_.answers.size(), 1u);
  EXPECT_EQ(log_.answers[0], (shell::CommandAnswer{true, json::object()}));
}

TEST_F(RouteByTableTest, UnbuiltCommandsAnswerUnavailableOnce) {
  for (std::string name : {"x_unbuilt", "x_unbuilt_no_args"}) {
    log_.answers.clear();
    EXPECT_TRUE(route(name, {{"a", 1}}));
    ASSERT_EQ(log_.answers.size(), 1u) << name;
    const auto& answer = log_.answers[0];
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value.dump(),
              json({{"code", "unavailable"}, {"message", "the command " + name + " is not available in this version"}})
                  .dump());
    EXPECT_TRUE(answer.value.dump().starts_with(R"({"code":"unavailable","message":)"));
  }
}

TEST_F(RouteByTableTest, UnknownNameIsLeftUnanswered) {
  EXPECT_FALSE(route("x_other", {{"a", 1}}));
  EXPECT_TRUE(unanswered_after_route_);
  EXPECT_TRUE(log_.answers.empty() || log_.answers[0] == (shell::CommandAnswer{false, shell::dropped_command_error()}));
}

}  // namespace
}  // namespace zuvo::hub
