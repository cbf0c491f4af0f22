#include "hub/dictation/cleanup_local/cleanup_engine.h"

#include <cstdlib>

#include "hub/dictation/cleanup_local/engine_test_support.h"

namespace zuvo::hub::dictation::cleanup_local {
namespace {

using namespace test;
using nlohmann::json;

class CleanupEngine : public EngineFixture {
 protected:
  std::optional<RunningCleanupServer> start_and_wait(std::shared_ptr<LocalCleanupEngine>& engine) {
    engine->ensure_started("take");
    return engine->wait_running(std::chrono::steady_clock::now() + 20s);
  }
};

TEST_F(CleanupEngine, StartsWarmsUpAndKeepsTheKeyOffTheCommandLineAndTheLog) {
  auto engine = LocalCleanupEngine::create(setup());
  const auto server = start_and_wait(engine);
  ASSERT_TRUE(server.has_value()) << stage_log();
  EXPECT_EQ(server->model_id, "Qwen3.5-2B-Instruct-Q4_K_M");
  const std::string key(server->key.view());
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);

  const std::string cmdline = read_file("/proc/" + std::to_string(server->process_id) + "/cmdline");
  EXPECT_NE(cmdline.find(std::string("--port\0", 7) + std::to_string(server->port)), std::string::npos);
  EXPECT_NE(cmdline.find(std::string("--device\0none", 13)), std::string::npos);  // no graphics memory known
  EXPECT_EQ(cmdline.find(key), std::string::npos);
  EXPECT_EQ(cmdline.find("api-key"), std::string::npos);

  // The fake only answers a matching Bearer key, so the warm-up reaching it proves the key arrived.
  const auto requests = server_requests();
  ASSERT_FALSE(requests.empty());
  const json& warmup = requests.back();
  EXPECT_EQ(warmup["path"], "/v1/chat/completions");
  EXPECT_EQ(warmup["authorization"], "Bearer " + key);
  const json body = json::parse(warmup["body"].get<std::string>());
  EXPECT_EQ(body["max_tokens"], 32);
  EXPECT_EQ(body["messages"][1]["content"],
            R"({"language":"English","transcript":"this is a warm up for zuvo so the first take is fast"})");
  EXPECT_EQ(events(), std::vector<std::string>{"warmup"});
  EXPECT_EQ(engine->speed()->ms_per_token, 7);
  EXPECT_EQ(models_events.load(), 1);

  const std::string log = stage_log();
  EXPECT_NE(log.find("local cleanup  automatic Qwen 3.5 2B (16 GB); on this PC: Qwen 3.5 2B"), std::string::npos);
  EXPECT_NE(log.find("local cleanup  loading Qwen 3.5 2B (take)"), std::string::npos);
  EXPECT_NE(log.find("ms (warm-up "), std::string::npos);
  EXPECT_EQ(log.find(", failed"), std::string::npos);
  EXPECT_EQ(log.find(key), std::string::npos);

  // Ending the engine ends the server.
  const int pid = server->process_id;
  engine.reset();
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
}

TEST_F(CleanupEngine, FailedWarmUpStillRuns) {
  behave({{"chat_status", 500}});
  auto engine = LocalCleanupEngine::create(setup());
  ASSERT_TRUE(start_and_wait(engine).has_value());
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(engine->speed().has_value());
  EXPECT_NE(stage_log().find(" ms, failed)"), std::string::npos);
}

TEST_F(CleanupEngine, ExitWhileLoadingCountsAndThreeFailuresAreFinal) {
  behave({{"exit_code", 3}});
  auto engine = LocalCleanupEngine::create(setup());
  for (int attempt = 1; attempt <= 3; ++attempt) {
    EXPECT_FALSE(start_and_wait(engine).has_value());
    ASSERT_TRUE(eventually([&] { return !engine->starting(); }));
    EXPECT_EQ(engine->failures(), static_cast<std::uint32_t>(attempt));
  }
  EXPECT_TRUE(eventually([&] { return models_events.load() == 3; }));  // sent after the failure count
  behave(json::object());  // even a healthy server is not started again
  engine->ensure_started("take");
  EXPECT_FALSE(engine->starting());
  EXPECT_FALSE(engine->running().has_value());
  EXPECT_NE(stage_log().find("the engine ended while loading (exit code 3)"), std::string::npos);
}

TEST_F(CleanupEngine, ServerThatNeverAnswersIsGivenUp) {
  behave({{"ready_after_ms", 600000}});
  auto s = setup();
  s.timings.load_limit = 200ms;
  auto engine = LocalCleanupEngine::create(std::move(s));
  EXPECT_FALSE(start_and_wait(engine).has_value());
  ASSERT_TRUE(eventually([&] { return engine->failures() == 1 && !engine->starting(); }));
  EXPECT_NE(stage_log().find("the engine did not load in time"), std::string::npos);
}

TEST_F(CleanupEngine, KilledServerIsReportedAndTheNextTakeStartsAFreshOne) {
  auto engine = LocalCleanupEngine::create(setup());
  const auto first = start_and_wait(engine);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(std::system(("kill -9 " + std::to_string(first->process_id)).c_str()), 0);
  ASSERT_TRUE(eventually([&] { return !engine->running().has_value(); }));
  EXPECT_EQ(engine->failures(), 1u);
  EXPECT_NE(stage_log().find("the engine ended (signal 9); the next take starts it again"), std::string::npos);
  EXPECT_TRUE(eventually([&] { return models_events.load() == 2; }));

  const auto second = start_and_wait(engine);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second->process_id, first->process_id);
  EXPECT_NE(second->key.view(), first->key.view());
}

TEST_F(CleanupEngine, IdleEngineClosesWithoutCountingAFailure) {
  auto s = setup();
  s.timings.local_idle_limit = 0s;
  auto engine = LocalCleanupEngine::create(std::move(s));
  const auto server = start_and_wait(engine);
  ASSERT_TRUE(server.has_value());
  ASSERT_TRUE(eventually([&] { return !engine->running().has_value(); }));
  EXPECT_EQ(engine->failures(), 0u);
  EXPECT_NE(stage_log().find("closed after 0 idle minutes"), std::string::npos);
  EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(server->process_id)); }));
}

TEST_F(CleanupEngine, StopServingARemovedModel) {
  auto engine = LocalCleanupEngine::create(setup());
  const auto server = start_and_wait(engine);
  ASSERT_TRUE(server.has_value());
  engine->stop_serving("Qwen3.5-4B-Instruct-Q4_K_M");
  EXPECT_TRUE(engine->running().has_value());
  engine->stop_serving("Qwen3.5-2B-Instruct-Q4_K_M");
  EXPECT_FALSE(engine->running().has_value());
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(server->process_id)));
  EXPECT_EQ(engine->failures(), 0u);
}

TEST_F(CleanupEngine, LaunchStartsTheEngineOnlyWhenDictationRunsLocally) {
  preference = "online";
  auto online = LocalCleanupEngine::create(setup());
  online->schedule_launch();
  online.reset();  // joins the launch thread if one was started
  EXPECT_TRUE(server_requests().empty());

  preference = "local";
  auto local = LocalCleanupEngine::create(setup());
  local->schedule_launch();
  ASSERT_TRUE(eventually([&] { return local->running().has_value(); }));
  EXPECT_NE(stage_log().find("loading Qwen 3.5 2B (launch)"), std::string::npos);
}

TEST_F(CleanupEngine, NothingStartsWithoutTheServerProgram) {
  server_present = false;
  auto engine = LocalCleanupEngine::create(setup());
  EXPECT_TRUE(engine->model_offer().empty());
  engine->prepare("race");
  engine->ensure_started("take");
  ASSERT_TRUE(eventually([&] { return !engine->starting(); }));
  EXPECT_EQ(engine->failures(), 0u);
  EXPECT_EQ(stage_log().find("loading"), std::string::npos);
}

TEST_F(CleanupEngine, OfferNamesTheChosenModelAndWhetherItIsInstalled) {
  auto engine = LocalCleanupEngine::create(setup());
  auto offer = engine->model_offer();
  ASSERT_EQ(offer.size(), 1u);
  EXPECT_EQ(offer[0].id, "Qwen3.5-2B-Instruct-Q4_K_M");
  EXPECT_EQ(offer[0].memory_mb, 2100u);
  EXPECT_TRUE(offer[0].installed);
  fs::remove(model_file());
  EXPECT_FALSE(engine->model_offer()[0].installed);
}

TEST_F(CleanupEngine, ModelChoiceFollowsTheFit) {
  struct Case { ModelFitAnswer fit; std::string fitting; std::string chosen; };
  const Case cases[] = {
      {{{"Qwen3.5-2B-Instruct-Q4_K_M", "Qwen3.5-4B-Instruct-Q4_K_M"}, "Qwen3.5-4B-Instruct-Q4_K_M"},
       "Qwen 3.5 2B,Qwen 3.5 4B,", "Qwen 3.5 4B"},
      {{{"unknown"}, "unknown"}, "Qwen 3.5 2B,", "Qwen 3.5 2B"},
      {{{}, std::nullopt}, "Qwen 3.5 2B,", "Qwen 3.5 2B"},
  };
  for (const auto& c : cases) {
    auto s = setup();
    s.neighbours.model_fit = [&](const std::vector<ModelFitCandidate>&, double) { return c.fit; };
    auto engine = LocalCleanupEngine::create(std::move(s));
    std::string fitting;
    for (const auto* m : engine->fitting_models()) fitting += std::string(m->display_name) + ",";
    EXPECT_EQ(fitting, c.fitting);
    EXPECT_EQ(engine->chosen_model().display_name, c.chosen);
  }
}

TEST(CleanupIdleClose, FollowsThePreferenceAndMemory) {
  using std::chrono::seconds;
  struct Case { bool online; seconds idle; double memory; bool close; };
  const Case cases[] = {
      {true, seconds(2699), 64, false}, {true, seconds(2700), 64, true},  {false, seconds(3599), 16, false},
      {false, seconds(3600), 16, true}, {false, seconds(999999), 32, false}, {false, seconds(3600), 23.9, true},
      {false, seconds(3600), 24, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanup_idle_close_due(c.online, c.idle, c.memory), c.close) << c.online << " " << c.idle.count();
  }
}

TEST(OnlineCleanupResult, SetsTheMarkWithoutAnEngine) {
  note_online_cleanup_result(false);
  EXPECT_TRUE(online_cleanup_failure_mark().load());
  note_online_cleanup_result(true);
  EXPECT_FALSE(online_cleanup_failure_mark().load());
}

}  // namespace
}  // namespace zuvo::hub::dictation::cleanup_local
