#include "hub/dictation/take/runtime/take_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "hub/dictation/take/runtime/dictation_startup.h"
#include "hub/platform/stage_log/stage_log.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::take {
namespace {

using namespace std::chrono_literals;

// Notices a test feeds; next() blocks until one comes or the feed closes.
class FedNotices final : public NetworkNotices {
 public:
  std::optional<std::uint8_t> next() override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return std::nullopt;
    auto code = queue_.front();
    queue_.pop_front();
    return code;
  }
  void feed(std::uint8_t code) {
    std::lock_guard lock(mu_);
    queue_.push_back(code);
    cv_.notify_all();
  }
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::uint8_t> queue_;
  bool closed_ = false;
};

// Steps the take thread received, for the test to wait on.
struct StepLog {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<TakeStep> steps;

  void wait_count(std::size_t n) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return steps.size() >= n; });
  }
};

class LoggingHandlers final : public TakeStepHandlers {
 public:
  explicit LoggingHandlers(std::shared_ptr<StepLog> log) : log_(std::move(log)) {}
  base::Status apply_take_step(TakeStep step, TakeThreadState&) override {
    std::lock_guard lock(log_->mu);
    log_->steps.push_back(std::move(step));
    log_->cv.notify_all();
    return base::ok();
  }
  void run_take_timer(TakeThreadState&) override {}
  bool is_ask_take(TakeId) override { return false; }
  bool end_ask_take(TakeId) override { return false; }
  void notify_take_ended(TakeId, std::uint8_t) override {}

 private:
  std::shared_ptr<StepLog> log_;
};

struct CountingKeeper final : TokenKeeperHandle {
  std::atomic<int> nudges{0};
  void nudge() override { ++nudges; }
};

class TakeRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::stage_log_open(logs_.path())); }

  TakeRuntimeServices services() {
    TakeRuntimeServices s;
    s.clock = os::make_real_clock();
    s.process_id = 42;
    s.start_token_keeper = [this](std::shared_ptr<TokenCell>, std::shared_ptr<TakeRuntime>)
        -> base::Result<std::shared_ptr<TokenKeeperHandle>> { return keeper_; };
    s.listen = [this](std::string event, std::function<void()> handler) { listeners_[event] = std::move(handler); };
    s.local_data_folder = [this]() -> base::Result<std::filesystem::path> { return data_.path(); };
    s.open_take_store = [this](const std::filesystem::path& folder) -> base::Result<std::shared_ptr<TakeStore>> {
      std::filesystem::create_directories(folder);
      opened_folder_ = folder;
      return std::make_shared<NullTakeStore>();
    };
    s.subscribe_network_notices = [this] { return notices_; };
    s.make_step_handlers = [this](const TakeSender&, std::shared_ptr<TakeRuntime>, std::shared_ptr<TakeStore>) {
      return std::make_unique<LoggingHandlers>(steps_);
    };
    s.gauges = &gauges_;
    return s;
  }

  std::string stage_log() {
    platform::stage_log_flush(5s);
    std::ifstream in(logs_.path() / platform::kStageLogFileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The network watch ends with its notices, so they close before the host goes.
  void TearDown() override {
    notices_->close();
    host_.reset();
  }

  testing::TempDir logs_, data_;
  std::shared_ptr<CountingKeeper> keeper_ = std::make_shared<CountingKeeper>();
  std::map<std::string, std::function<void()>> listeners_;
  std::optional<std::filesystem::path> opened_folder_;
  std::shared_ptr<FedNotices> notices_ = std::make_shared<FedNotices>();
  std::shared_ptr<StepLog> steps_ = std::make_shared<StepLog>();
  TakeThreadGauges gauges_;
  std::unique_ptr<TakeRuntimeHost> host_;
};

TEST_F(TakeRuntimeTest, BuildsTheStoreChannelAndThreads) {
  host_ = build_take_runtime(services());
  auto& host = host_;
  EXPECT_EQ(opened_folder_, data_.path() / "Dictation" / "Takes");

  // A sign-in nudges the keeper; so does a resume, which also tells the take thread.
  ASSERT_TRUE(listeners_.contains("platform://sign-in"));
  listeners_["platform://sign-in"]();
  EXPECT_EQ(keeper_->nudges.load(), 1);
  host->note_woke_from_sleep();
  EXPECT_EQ(keeper_->nudges.load(), 2);

  // The network watch: changed and restored reach the take thread, lost does not.
  notices_->feed(kNetworkLost);
  notices_->feed(kNetworkChanged);
  notices_->feed(kNetworkRestored);
  auto sender = host->take_sender();
  ASSERT_TRUE(sender);
  ASSERT_TRUE(post_take_signal(*sender, TakeSignal{TakeStart{7, nullptr, nullptr}}, host->take_clock(), gauges_));
  steps_->wait_count(4);
  std::lock_guard lock(steps_->mu);
  auto& got = steps_->steps;
  ASSERT_TRUE(std::holds_alternative<step::NetworkChanged>(got[0]));
  EXPECT_EQ(std::get<step::NetworkChanged>(got[0]).reason, "woke from sleep");
  // The watch and the signal race each other; each arrives once.
  int changed = 0, back = 0, starts = 0;
  for (std::size_t i = 1; i < got.size(); ++i) {
    if (auto* c = std::get_if<step::NetworkChanged>(&got[i])) changed += c->reason == "network changed";
    back += std::holds_alternative<step::NetworkBack>(got[i]);
    starts += std::holds_alternative<TakeSignal>(got[i]);
  }
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(gauges_.highest_handed_off_take_id.load(), 7u);
}

TEST_F(TakeRuntimeTest, PostTakeSignalRaisesTheHighestIdOnlyForStarts) {
  auto channel = TakeChannel::create();
  TakeClock clock(os::make_real_clock());
  EXPECT_TRUE(post_take_signal(channel.sender, TakeSignal{TakeStart{5, nullptr, nullptr}}, clock, gauges_));
  EXPECT_TRUE(post_take_signal(channel.sender, TakeSignal{TakeStart{3, nullptr, nullptr}}, clock, gauges_));
  EXPECT_TRUE(post_take_signal(channel.sender, TakeSignal{TakeCancel{9}}, clock, gauges_));
  EXPECT_EQ(gauges_.highest_handed_off_take_id.load(), 5u);
}

TEST_F(TakeRuntimeTest, FailuresAreLoggedAndLeaveThePieceMissing) {
  auto s = services();
  s.start_token_keeper = [](std::shared_ptr<TokenCell>, std::shared_ptr<TakeRuntime>)
      -> base::Result<std::shared_ptr<TokenKeeperHandle>> { return base::fail("thread_start_failed", "no thread"); };
  s.local_data_folder = []() -> base::Result<std::filesystem::path> { return base::fail("no_home", "no home"); };
  s.take_thread_options.stack_size = std::size_t{1} << 50;  // cannot be had
  host_ = build_take_runtime(std::move(s));
  auto& host = host_;

  listeners_["platform://sign-in"]();  // no keeper: nothing happens
  EXPECT_FALSE(host->runtime()->nudge_token_keeper());
  EXPECT_NE(dynamic_cast<NullTakeStore*>(host->store().get()), nullptr);
  EXPECT_EQ(host->store()->take_store_admission_record(1), nullptr);

  const auto log = stage_log();
  EXPECT_NE(log.find("online take  the token keeper could not start (no thread): every take is refused"),
            std::string::npos);
  EXPECT_NE(log.find("online take  the take folder cannot be used (no home): every take is refused"),
            std::string::npos);
  EXPECT_NE(log.find("online take  the take thread could not start ("), std::string::npos);
  // Without a take thread, posts are dropped.
  EXPECT_FALSE(host->take_sender()->send(step::NetworkBack{}));
}

TEST_F(TakeRuntimeTest, TheProcessRuntimeIsCreatedOnce) {
  EXPECT_EQ(take_runtime_host(), nullptr);
  EXPECT_FALSE(post_take_signal(TakeSignal{TakeCancel{}}));
  int keepers = 0;
  auto s = services();
  s.start_token_keeper = [&](std::shared_ptr<TokenCell>, std::shared_ptr<TakeRuntime>)
      -> base::Result<std::shared_ptr<TokenKeeperHandle>> {
    ++keepers;
    return std::make_shared<CountingKeeper>();
  };
  s.gauges = nullptr;
  s.subscribe_network_notices = nullptr;
  EXPECT_TRUE(create_take_runtime(s));
  EXPECT_FALSE(create_take_runtime(s));
  EXPECT_EQ(keepers, 1);
  ASSERT_NE(take_runtime_host(), nullptr);
  EXPECT_TRUE(post_take_signal(TakeSignal{TakeStart{11, nullptr, nullptr}}));
  steps_->wait_count(1);
  EXPECT_EQ(take_thread_gauges().highest_handed_off_take_id.load(), 11u);
}

TEST(DictationStartup, RunsThePiecesInOrderAndRegistersClearDictation) {
  std::vector<std::string> order;
  std::map<std::string, std::function<void()>> listeners;
  auto step = [&](std::string name) { return [&order, name] { order.push_back(name); }; };
  DictationStartSteps steps;
  steps.load_run_dictation_on = step("run dictation on");
  steps.clear_settings_cache = step("clear settings cache");
  steps.listen = [&](std::string event, std::function<void()> handler) {
    order.push_back("listen " + event);
    listeners[event] = std::move(handler);
  };
  steps.start_dictation_history = step("history");
  steps.hook_history_recordings = step("history recordings");
  steps.create_take_runtime = step("take runtime");
  steps.start_pill_threads = step("pill");
  steps.start_pet = step("pet");
  steps.start_learn_cards = step("learn cards");
  steps.start_settings_section = step("settings section");
  steps.apply_altgr_default = step("altgr");
  steps.start_shortcut_keys_thread = step("keys");
  steps.start_escape_thread = step("escape");
  steps.start_local_speech = step("local speech");
  steps.start_local_cleanup_engine = step("local cleanup");
  steps.start_shortcut_editor = step("shortcut editor");
  steps.start_my_words = step("my words");
  steps.start_app_rules = step("app rules");
  steps.start_quick_insert = step("quick insert");
  steps.start_dictation_tray = step("tray");
  steps.load_powers = step("powers");

  std::mutex mu;
  std::condition_variable cv;
  int presses = 0;
  steps.clear_dictation_loop = [&](std::shared_ptr<ClearPresses> p) {
    while (p->wait()) {
      std::lock_guard lock(mu);
      ++presses;
      cv.notify_all();
    }
  };
  steps.clear_shortcut_bindings = [] { return std::vector<std::string>{"a", "b", "c", "d", "e", "f"}; };
  steps.keys_thread_running = [] { return true; };
  std::vector<std::pair<std::uint32_t, std::size_t>> registered;
  steps.set_shortcut_bindings = [&](std::uint32_t id, std::vector<std::string> b) {
    registered.emplace_back(id, b.size());
  };

  post_clear_dictation();  // before start-up: nowhere to go
  start_dictation(steps);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "run dictation on", "clear settings cache", "listen platform://settings", "history",
                       "history recordings", "take runtime", "pill", "pet", "learn cards", "settings section",
                       "altgr", "keys", "escape", "local speech", "local cleanup", "shortcut editor", "my words",
                       "app rules", "quick insert", "tray", "powers"}));
  EXPECT_EQ(registered, (std::vector<std::pair<std::uint32_t, std::size_t>>{{32, 5}}));

  // Every settings change empties the cache again.
  listeners["platform://settings"]();
  listeners["platform://settings"]();
  EXPECT_EQ(std::ranges::count(order, "clear settings cache"), 3);

  post_clear_dictation();
  std::unique_lock lock(mu);
  cv.wait(lock, [&] { return presses == 1; });

  // A second start-up keeps the first channel; without the keys thread nothing is registered.
  steps.keys_thread_running = [] { return false; };
  steps.clear_dictation_loop = nullptr;
  lock.unlock();
  start_dictation(steps);
  EXPECT_EQ(registered.size(), 1u);
  post_clear_dictation();
  lock.lock();
  cv.wait(lock, [&] { return presses == 2; });
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
