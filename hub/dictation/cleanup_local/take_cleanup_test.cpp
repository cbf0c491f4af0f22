#include "hub/dictation/cleanup_local/take_cleanup.h"

#include "hub/dictation/cleanup_local/engine_test_support.h"

namespace zuvo::hub::dictation::cleanup_local {
namespace {

using namespace test;
using core::dictation::cleanup::LocalCleanupOptions;
using nlohmann::json;

TEST(TidyCleanupAnswer, TakesOffReasoningQuotesAndEmpty) {
  struct Case { std::string answer; std::string transcript; std::string tidied; };
  const Case cases[] = {
      {"  Send it.  ", "send it", "Send it."},
      {"<think>hmm</think>\n Send it.", "send it", "Send it."},
      {"<think>a</think>x</think> Send it.", "send it", "Send it."},
      {"\"Send it.\"", "send it", "Send it."},
      {"\u201C Send it. \u201D", "send it", "Send it."},
      {"'Send it.'", "send it", "Send it."},
      {"\"Send it.\"", "\"quoted\" start", "\"Send it.\""},            // the transcript opens with the mark
      {"\"He said \"hi\".\"", "he said hi", "\"He said \"hi\".\""},    // a mark inside keeps them all
      {"\"It's 'x'\"", "its x", "It's 'x'"},                          // the first pair decides
      {"\"", "x", "\""},
      {"EMPTY", "um", ""},
      {"\"EMPTY\"", "um", ""},
      {"Empty", "um", "Empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(tidy_cleanup_answer(c.answer, c.transcript), c.tidied) << c.answer;
}

TEST(CleanupAnswerTokenLimit, SizesFromTheLargerEstimate) {
  struct Case { std::string transcript; std::size_t estimate; std::int64_t limit; };
  const Case cases[] = {
      {"hello world", 3, 24},      // (39 + 9) / 10 + 20
      {"", 0, 20},
      {"你好世界你好", 1, 24},     // 6 wide characters: (6 + 1) / 2 = 3 tokens
      {" ɐɐɐ ", 0, 23},            // U+0250 counts: (3 + 1) / 2 = 2
      {"abc", 100, 150},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanup_answer_token_limit(c.transcript, c.estimate), c.limit) << c.transcript;
}

class TakeCleanup : public EngineFixture {
 protected:
  CleanupEngineSetup take_setup() {
    auto s = setup();
    s.neighbours.plan_cleanup = [this](const CleanupPlanInput& in) {
      planned_level = std::string(in.level);
      return plan;
    };
    s.neighbours.check_cleanup_answer = [this](std::string_view, std::string_view answer,
                                               const std::vector<std::string_view>& lines,
                                               const std::vector<std::string>&) {
      prompt_line_count = lines.size();
      if (answer.empty()) return CleanupVerdict{false, "empty answer"};
      if (answer.starts_with("Input:")) return CleanupVerdict{false, "prompt echoed"};
      return CleanupVerdict{true, ""};
    };
    return s;
  }

  std::shared_ptr<LocalCleanupEngine> running_engine() {
    auto engine = LocalCleanupEngine::create(take_setup());
    engine->ensure_started("take");
    EXPECT_TRUE(engine->wait_running(std::chrono::steady_clock::now() + 20s).has_value());
    return engine;
  }

  LocalCleanupOptions options{.level = "standard", .language = "en"};
  CleanupPlan plan{.applies = true, .use = true, .budget_ms = 3000, .has_estimate = true, .estimated_ms = 500,
                   .route = "judgement"};
  std::string planned_level;
  std::size_t prompt_line_count = 0;
};

TEST_F(TakeCleanup, PlanWithoutARunningEngineStartsItForLaterTakes) {
  EXPECT_FALSE(plan_local_cleanup(nullptr, "send it", options).has_value());
  auto engine = LocalCleanupEngine::create(take_setup());
  EXPECT_FALSE(plan_local_cleanup(engine.get(), "send it", options).has_value());
  EXPECT_NE(stage_log().find("local cleanup  skipped: the model is not loaded yet"), std::string::npos);
  EXPECT_TRUE(eventually([&] { return engine->running().has_value(); }));
  EXPECT_NE(stage_log().find("loading Qwen 3.5 2B (take)"), std::string::npos);
}

TEST_F(TakeCleanup, PlanOnARunningEngine) {
  auto engine = running_engine();
  const auto budget = plan_local_cleanup(engine.get(), "send it", options);
  ASSERT_TRUE(budget.has_value());
  EXPECT_EQ(budget->budget, 3000ms);
  EXPECT_EQ(budget->route, "judgement");
  EXPECT_EQ(planned_level, "standard");

  plan.estimated_ms = 4000;
  EXPECT_FALSE(plan_local_cleanup(engine.get(), "send it", options).has_value());
  EXPECT_NE(stage_log().find("skipped: this PC needs about 4000 ms, more than the take's 3000 ms"), std::string::npos);

  plan.applies = false;
  EXPECT_FALSE(plan_local_cleanup(engine.get(), "send it", options).has_value());
}

TEST_F(TakeCleanup, CleansATakeAndLearnsTheSpeed) {
  behave({{"answer", "\u201CSend the file to Sarah.\u201D"}});
  auto engine = running_engine();
  const auto outcome = clean_up_take_locally(engine.get(), "send the file to John, no wait, to Sarah", options,
                                             {"Sarah"}, 5000ms);
  EXPECT_EQ(outcome.cleaned, "Send the file to Sarah.") << outcome.reason;
  EXPECT_EQ(prompt_line_count, 59u);
  EXPECT_EQ(events(), (std::vector<std::string>{"warmup", "completed"}));
  const json body = json::parse(server_requests().back()["body"].get<std::string>());
  EXPECT_EQ(body["messages"][1]["content"],
            R"({"language":"English","terms":["Sarah"],"transcript":"send the file to John, no wait, to Sarah"})");
  EXPECT_EQ(body["max_tokens"], 33);  // 10 tokens estimated: (130 + 9) / 10 + 20
}

TEST_F(TakeCleanup, RefusedAnswersAreReasons) {
  struct Case { json behaviour; std::string reason; };
  const Case cases[] = {
      {{{"answer", "EMPTY"}}, "empty answer"},
      {{{"answer", "Input: send it"}}, "prompt echoed"},
      {{{"answer", "Send it."}, {"finish_reason", "length"}}, "unreadable answer"},
      {{{"chat_body", "{not json"}}, "unreadable answer"},
      {{{"chat_status", 503}}, "engine unavailable"},
  };
  auto engine = running_engine();
  for (const auto& c : cases) {
    behave(c.behaviour);
    const auto outcome = clean_up_take_locally(engine.get(), "send it", options, {}, 5000ms);
    EXPECT_FALSE(outcome.cleaned.has_value()) << c.reason;
    EXPECT_EQ(outcome.reason, c.reason);
  }
  EXPECT_EQ(engine->failures(), 0u);
  EXPECT_TRUE(engine->running().has_value());
}

TEST_F(TakeCleanup, BudgetRunningOut) {
  auto engine = running_engine();
  behave({{"chat_delay_ms", 3000}});
  const auto slow = clean_up_take_locally(engine.get(), "send it", options, {}, 400ms);
  EXPECT_EQ(slow.reason, "timed out");
  EXPECT_EQ(events().back(), "timed_out");

  const std::size_t sent = server_requests().size();
  const auto tight = clean_up_take_locally(engine.get(), "send it", options, {}, 50ms);
  EXPECT_EQ(tight.reason, "no time left");
  EXPECT_EQ(server_requests().size(), sent);  // nothing was sent
}

TEST_F(TakeCleanup, EngineThatIsStillLoadingRunsOutOfTime) {
  behave({{"ready_after_ms", 600000}});
  auto engine = LocalCleanupEngine::create(take_setup());
  EXPECT_EQ(clean_up_take_locally(nullptr, "send it", options, {}, 1000ms).reason, "not started");
  const auto outcome = clean_up_take_locally(engine.get(), "send it", options, {}, 300ms);
  EXPECT_EQ(outcome.reason, "model not loaded in time");
  EXPECT_TRUE(engine->starting());
}

}  // namespace
}  // namespace zuvo::hub::dictation::cleanup_local
