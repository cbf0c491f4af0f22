#include "hub/dictation/take/runtime/take_thread.h"

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "hub/agent/thread_guard.h"
#include "hub/dictation/take/runtime/take_channel.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/clock/manual_clock.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::take {
namespace {

using namespace std::chrono_literals;

TEST(TakeStepLabel, NamesEveryKind) {
  const std::pair<TakeStep, std::string_view> cases[] = {
      {TakeSignal{TakeStart{1, nullptr, nullptr}}, "a take's start"},
      {TakeSignal{TakeKeyUp{1, {}}}, "a key-up"},
      {TakeSignal{TakeSealed{1, true}}, "a take's seal"},
      {TakeSignal{TakeCancel{}}, "a microphone note"},
      {step::CloudAnswer{}, "the cloud's answer"},
      {step::TypedWords{}, "typed words"},
      {step::TargetCheck{}, "another step"},
      {step::TranslationResult{}, "another step"},
      {step::ComposerResult{}, "another step"},
      {step::LocalWords{}, "this PC's words"},
      {step::NetworkBack{}, "another step"},
      {step::NetworkChanged{"network changed"}, "another step"},
      {step::CleanupResult{}, "another step"},
  };
  for (const auto& [step, label] : cases) EXPECT_EQ(take_step_label(step), label);
}

TEST(TakeChannel, EndsWhenTheLastSenderGoesAndDropsSendsWithoutAReceiver) {
  os::ManualClock clock;
  auto channel = TakeChannel::create();
  auto second = channel.sender;
  ASSERT_TRUE(second.send(step::NetworkBack{}));
  { auto gone = std::move(channel.sender); }
  EXPECT_TRUE(std::holds_alternative<TakeStep>(channel.receiver.receive(clock, std::nullopt)));
  { auto gone = std::move(second); }
  EXPECT_TRUE(std::holds_alternative<Disconnected>(channel.receiver.receive(clock, std::nullopt)));

  auto other = TakeChannel::create();
  auto sender = other.sender;
  { auto gone = std::move(other.receiver); }
  EXPECT_FALSE(sender.send(step::NetworkBack{}));
}

// A queued step may carry a sender of its own channel (a completion that posts back); dropping
// the receiver must release it without taking the channel's lock twice.
TEST(TakeChannel, DroppingTheReceiverReleasesQueuedStepsThatHoldSenders) {
  auto channel = TakeChannel::create();
  auto held = channel.sender;
  std::shared_ptr<CaptureHandle> payload(nullptr, [held](CaptureHandle*) {});
  { auto gone = std::move(held); }
  ASSERT_TRUE(channel.sender.send(TakeSignal{TakeStart{.take_id = 1, .capture = std::move(payload), .history_spool = {}}}));
  { auto gone = std::move(channel.receiver); }
  EXPECT_FALSE(channel.sender.send(step::NetworkBack{}));
}

// Records what the driver asks of the other stages; a step fails when it is a NetworkChanged
// with the reason "fail" (answered) or "throw" (thrown).
class RecordingHandlers final : public TakeStepHandlers {
 public:
  explicit RecordingHandlers(TakeThreadGauges& gauges) : gauges_(gauges) {}

  base::Status apply_take_step(TakeStep step, TakeThreadState& state) override {
    std::unique_lock lock(mu_);
    labels.push_back(gauges_.label());
    kinds.push_back(step.index());
    depths.push_back(agent::thread_guard_depth());
    live_seen.push_back(state.live_takes.size());
    unsent_seen.push_back(state.unsent_takes.size());
    if (edit) edit(state);
    cv_.notify_all();
    if (auto* changed = std::get_if<step::NetworkChanged>(&step)) {
      if (changed->reason == "fail") return base::fail("internal", "failed");
      if (changed->reason == "throw") throw std::runtime_error("boom");
    }
    return base::ok();
  }
  void run_take_timer(TakeThreadState&) override {
    std::lock_guard lock(mu_);
    timer_labels.push_back(gauges_.label());
    ++timer_runs;
    cv_.notify_all();
  }
  bool is_ask_take(TakeId id) override { return ask_takes.contains(id); }
  bool end_ask_take(TakeId id) override {
    std::lock_guard lock(mu_);
    if (!ask_takes.contains(id)) return false;
    asks_ended.push_back(id);
    return true;
  }
  void notify_take_ended(TakeId id, std::uint8_t ending) override {
    std::lock_guard lock(mu_);
    ended.emplace_back(id, ending);
  }

  template <class Pred>
  void wait_for(Pred pred) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, pred);
  }

  std::mutex mu_;
  std::condition_variable cv_;
  TakeThreadGauges& gauges_;
  std::set<TakeId> ask_takes;
  std::function<void(TakeThreadState&)> edit;
  std::vector<std::string> labels, timer_labels;
  std::vector<std::size_t> kinds, live_seen, unsent_seen;
  std::vector<std::uint32_t> depths;
  std::vector<std::pair<TakeId, std::uint8_t>> ended;
  std::vector<TakeId> asks_ended;
  int timer_runs = 0;
};

class TakeDriverTest : public ::testing::Test {
 protected:
  void start(TakeThreadState state = {}) {
    thread_ = std::thread([this, state = std::move(state)]() mutable {
      take_step_driver(std::move(state), std::move(channel_.receiver), handlers_, take_clock_, gauges_);
    });
  }
  void stop() {
    { auto gone = std::move(channel_.sender); }
    if (thread_.joinable()) thread_.join();
  }
  void TearDown() override { stop(); }

  // Sends a step and waits until it and the timer after it ran.
  void apply(TakeStep step) {
    int timer_before = 0;
    {
      std::lock_guard lock(handlers_.mu_);
      timer_before = handlers_.timer_runs;
    }
    ASSERT_TRUE(channel_.sender.send(std::move(step)));
    handlers_.wait_for([&] { return handlers_.timer_runs > timer_before; });
    clock_->await_waiters(1);  // the pass ended: the driver waits again
  }

  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  TakeClock take_clock_{clock_};
  TakeThreadGauges gauges_;
  RecordingHandlers handlers_{gauges_};
  TakeChannel channel_ = TakeChannel::create();
  std::thread thread_;
};

TEST_F(TakeDriverTest, IdleThreadRunsTheTimerEveryHundredMilliseconds) {
  start();
  clock_->await_waiters(1);
  EXPECT_EQ(handlers_.timer_runs, 0);
  for (int pass = 1; pass <= 3; ++pass) {
    clock_->advance(99ms);
    EXPECT_EQ(handlers_.timer_runs, pass - 1);
    clock_->advance(1ms);
    handlers_.wait_for([&] { return handlers_.timer_runs == pass; });
    clock_->await_waiters(1);
    EXPECT_EQ(gauges_.heartbeat_ms.load(), static_cast<std::uint64_t>(pass) * 100);
    EXPECT_EQ(gauges_.label(), "waiting");
  }
  EXPECT_EQ(handlers_.timer_labels, std::vector<std::string>(3, "the take timer"));
  EXPECT_EQ(gauges_.dictation_activity.load(), 0);
}

TEST_F(TakeDriverTest, DispatchesEveryKindUnderItsLabelAndGuard) {
  start();
  clock_->await_waiters(1);
  const TakeStep steps[] = {
      TakeSignal{TakeStart{1, nullptr, nullptr}}, TakeSignal{TakeKeyUp{1, {}}}, TakeSignal{TakeSealed{1, true}},
      TakeSignal{TakeCancel{}}, step::CloudAnswer{}, step::TypedWords{}, step::TargetCheck{},
      step::TranslationResult{}, step::ComposerResult{}, step::LocalWords{}, step::NetworkBack{},
      step::NetworkChanged{"network changed"}, step::CleanupResult{}};
  std::vector<std::string> want;
  for (const auto& s : steps) {
    want.emplace_back(take_step_label(s));
    apply(s);
  }
  EXPECT_EQ(handlers_.labels, want);
  EXPECT_EQ(handlers_.kinds, (std::vector<std::size_t>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(handlers_.depths, std::vector<std::uint32_t>(13, 1));
  EXPECT_TRUE(handlers_.ended.empty());
}

TEST_F(TakeDriverTest, AFailedStepDropsTheTakesAndTheThreadGoesOn) {
  testing::TempDir logs;
  ASSERT_TRUE(platform::stage_log_open(logs.path()));
  auto translating = std::make_shared<JobCell>();
  translating->state = JobCell::kUploadInFlight;
  auto composing = std::make_shared<JobCell>();
  TakeThreadState state;
  state.live_takes[1] = TakeRecord{1, nullptr};
  state.live_takes[2] = TakeRecord{2, nullptr};
  state.unsent_takes[3] = nullptr;
  state.translating_takes[4] = TranslatingTake{translating};
  state.composer_takes[5] = ComposerTake{"standard", composing};
  state.pending_deliveries[6] = nullptr;
  state.this_pc_takes.insert(2);
  handlers_.ask_takes = {1};
  start(std::move(state));
  clock_->await_waiters(1);

  apply(step::NetworkChanged{"fail"});
  EXPECT_EQ(handlers_.asks_ended, std::vector<TakeId>{1});
  EXPECT_EQ(handlers_.ended, (std::vector<std::pair<TakeId, std::uint8_t>>{{2, 4}, {4, 4}, {5, 4}, {6, 4}}));
  EXPECT_EQ(translating->state, JobCell::kUploadInFlight | JobCell::kGivenUp);
  EXPECT_EQ(composing->state, JobCell::kGivenUp);
  EXPECT_EQ(gauges_.unfinished_take_count.load(), 1u);  // the unsent take stays
  EXPECT_EQ(gauges_.dictation_activity.load(), 1);     // still busy with it

  apply(step::NetworkBack{});
  EXPECT_EQ(handlers_.live_seen.back(), 0u);
  EXPECT_EQ(handlers_.unsent_seen.back(), 1u);

  // A step that throws drops takes the same way.
  handlers_.edit = [](TakeThreadState& s) { s.live_takes[7] = TakeRecord{7, nullptr}; };
  apply(step::NetworkChanged{"throw"});
  EXPECT_EQ(handlers_.ended.back(), (std::pair<TakeId, std::uint8_t>{7, 4}));

  platform::stage_log_flush(5s);
  std::ifstream in(logs.path() / platform::kStageLogFileName);
  std::stringstream text;
  text << in.rdbuf();
  std::size_t lines = 0;
  for (std::string line; std::getline(text, line);) {
    if (line.find("online take  a take step failed (internal error): takes dropped") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 2u);
}

TEST_F(TakeDriverTest, PhaseFollowsTheTakesAndAskTakesAreNotCounted) {
  handlers_.ask_takes = {9};
  start();
  clock_->await_waiters(1);
  handlers_.edit = [](TakeThreadState& s) { s.live_takes[9] = TakeRecord{9, nullptr}; };
  apply(step::NetworkBack{});
  EXPECT_EQ(gauges_.dictation_activity.load(), 1);
  EXPECT_EQ(gauges_.unfinished_take_count.load(), 0u);
  EXPECT_EQ(gauges_.dictation_activity_changed_ms.load(), clock_->unix_ms_now());

  // Takes that come and all go within one pass leave the gauge alone.
  handlers_.edit = [](TakeThreadState& s) { s.composer_takes[10] = ComposerTake{}; };
  apply(step::NetworkBack{});
  EXPECT_EQ(gauges_.unfinished_take_count.load(), 1u);
  EXPECT_EQ(gauges_.dictation_activity.load(), 1);

  handlers_.edit = [](TakeThreadState& s) {
    s.live_takes.clear();
    s.composer_takes.clear();
  };
  clock_->advance(5ms);
  apply(step::NetworkBack{});
  EXPECT_EQ(gauges_.dictation_activity.load(), 0);
  EXPECT_EQ(gauges_.dictation_activity_changed_ms.load(), clock_->unix_ms_now());
}

TEST_F(TakeDriverTest, EndsWhenTheLastSenderIsDropped) {
  start();
  clock_->await_waiters(1);
  stop();  // joins: the driver returned without the clock moving
  EXPECT_FALSE(thread_.joinable());
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
