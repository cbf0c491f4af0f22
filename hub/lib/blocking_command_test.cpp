#include "hub/lib/blocking_command.h"

#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/named_thread.h"
#include "hub/agent/thread_guard.h"

namespace zuvo::hub {
namespace {

CommandOutcome run_and_wait(BlockingBody body) {
  std::promise<CommandOutcome> done;
  auto result = done.get_future();
  run_blocking_command(std::move(body), std::nullopt,
                       [&done](CommandOutcome outcome) { done.set_value(std::move(outcome)); });
  return result.get();
}

TEST(BlockingCommand, ValueAndErrorPassUnchanged) {
  EXPECT_EQ(*run_and_wait([] { return CommandOutcome(nlohmann::json{{"a", 1}}); }), (nlohmann::json{{"a", 1}}));
  const auto failed = run_and_wait([] { return CommandOutcome(std::unexpected(CommandError{"unavailable", "no"})); });
  EXPECT_EQ(failed.error().to_json(), (nlohmann::json{{"code", "unavailable"}, {"message", "no"}}));
}

TEST(BlockingCommand, FaultAnswersPanicAndTheNextCommandIsServed) {
  const auto faulted = run_and_wait([]() -> CommandOutcome { throw std::runtime_error("forced"); });
  ASSERT_FALSE(faulted);
  EXPECT_EQ(faulted.error().to_json().dump(),
            R"({"code":"panic","message":"the command stopped on an internal error"})");
  EXPECT_EQ(*run_and_wait([] { return CommandOutcome(true); }), true);
}

TEST(BlockingCommand, BodyRunsOnTheBlockingPoolWithItsGuardRaised) {
  const auto seen = run_and_wait([] {
    return CommandOutcome(nlohmann::json{{"thread", base::current_thread_name()},
                                         {"depth", agent::thread_guard_depth()}});
  });
  EXPECT_TRUE(seen->at("thread").get<std::string>().starts_with("zuvo-blocking-"));
  EXPECT_EQ(seen->at("depth"), 1);
  // The depth is back to zero before the worker takes its next job.
  const auto after = run_and_wait([] { return CommandOutcome(agent::thread_guard_depth()); });
  EXPECT_EQ(*after, 1);
}

TEST(BlockingCommand, AnswersTheResponderOnce) {
  std::promise<shell::CommandAnswer> answered;
  auto answer = answered.get_future();
  run_blocking_command([] { return CommandOutcome(nullptr); },
                       shell::Responder("x", [&](shell::CommandAnswer a) { answered.set_value(std::move(a)); }));
  const auto a = answer.get();
  EXPECT_TRUE(a.ok);
  EXPECT_TRUE(a.value.is_null());
}

}  // namespace
}  // namespace zuvo::hub
