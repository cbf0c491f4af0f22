// The step handling against a recording controller, the real delivery outcome and live-take
// registry, and, for ordering and failures, the real take step driver.

#include "hub/dictation/take/steps/take_step_handling.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hub/dictation/take/paste/paste_services.h"
#include "hub/dictation/take/runtime/take_channel.h"
#include "hub/dictation/take/runtime/take_thread.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::take {

// Stand-ins for payloads that other stages define; the handling only passes them on.
struct TranslationAnswer {};
struct ComposerAnswer {
  std::string text;
};
struct LocalWordsResult {};

namespace {

using namespace std::chrono_literals;

using platform::StageLines;

class NoHistory final : public TakeHistoryStore {
 public:
  void save_take_history(HistorySave save, const DeliveryState& state) override {
    saved.push_back(save.entry_id + " " + delivery_state_text(state));
  }
  void save_take_history_nothing_kept(HistorySave save) override { saved.push_back(save.entry_id + " nothing"); }
  std::vector<std::string> saved;
};
class QuietPill final : public TakePill {
 public:
  void post(TakeId, PillState) override {}
  void offer_copy(TakeId, std::string, std::string, std::string) override {}
  void sound_cue(TakeId, std::uint8_t) override {}
  void pet_success(TakeId) override {}
};
class QuietInsertion final : public TextInsertion, public FieldEditLearning, public OneTimeHints {
 public:
  std::string not_inserted_message(std::string_view) override { return "not inserted"; }
  void record_last_insertion(os::WindowId, std::string) override {}
  void drop_clear_record() override {}
  void learn_from_field_edits_start(std::string, std::optional<std::string>, os::WindowId) override {}
  std::optional<std::string> one_time_hint(std::string_view) override { return std::nullopt; }
};

// Records every step operation as a short text; checks that no two steps overlap.
class RecordingController final : public TakeController {
 public:
  RecordingController() {
    platform_ = std::make_unique<os::Desktop>(desktop_.platform());
    services_ = std::make_unique<DeliveryServices>(DeliveryServices{
        history, pill_, insertion_, insertion_, insertion_, receipts_, platform_->foreground, platform_->windows,
        clock_, [] { return std::optional<std::string>("acct-1"); }});
  }

  std::optional<LiveTakeView> find_live_take(TakeId take) override {
    enter();
    auto it = live.find(take);
    std::optional<LiveTakeView> view;
    if (it != live.end()) view = LiveTakeView{it->second.online, it->second.terminal, &it->second.cloud};
    leave();
    return view;
  }
  std::map<TakeId, std::shared_ptr<LocalCleanupTake>>& awaiting_local_cleanup() override { return cleanup; }
  DeliveryTables& delivery_tables() override { return tables; }
  const DeliveryServices& delivery_services() override { return *services_; }
  os::Clock& clock() override { return clock_ref(); }
  os::SteadyTime started_at() override { return start; }

  void lifecycle_step(TakeLifecycleEvent event) override { note("lifecycle " + std::to_string(event.index())); }
  void translation_step(TakeId take, std::shared_ptr<TranslationAnswer>) override {
    note("translation g" + std::to_string(take));
  }
  void count_online_outcome(const ComposerAnswer& outcome, double seconds) override {
    note("breaker " + outcome.text + " at " + std::to_string(seconds));
  }
  void online_outcome_step(TakeId take, std::shared_ptr<ComposerAnswer> outcome) override {
    note("online outcome g" + std::to_string(take) + " " + outcome->text);
  }
  void local_words_step(TakeId take, std::shared_ptr<LocalWordsResult>) override {
    note("local words g" + std::to_string(take));
  }
  void final_result_step(TakeId take, std::shared_ptr<CloudTakeResult> result) override {
    note("final g" + std::to_string(take) + " " + result->message);
  }
  void close_online_standby(std::string_view reason) override { note("standby closed (" + std::string(reason) + ")"); }
  std::optional<double> online_breaker_hold() override { return hold; }
  void deliver_take_text(TakeId take, LocalCleanupTake record, std::string text,
                         std::optional<std::string> before) override {
    note("deliver g" + std::to_string(take) + " [" + text + "] before=[" + before.value_or("-") + "]" +
         (record.flag ? " flag" : ""));
  }

  struct Live {
    bool online = true;
    bool terminal = false;
    LiveTakeCloud cloud;
  };

  os::ManualClock clock_;
  os::SteadyTime start = clock_.monotonic_now();
  std::map<TakeId, Live> live;
  std::map<TakeId, std::shared_ptr<LocalCleanupTake>> cleanup;
  DeliveryTables tables;
  NoHistory history;
  std::optional<double> hold;
  std::vector<std::string> calls;
  std::atomic<int> overlaps{0};

 private:
  os::Clock& clock_ref() { return clock_; }
  void enter() {
    if (busy_.exchange(true)) ++overlaps;
    std::this_thread::yield();
  }
  void leave() { busy_ = false; }
  void note(std::string call) {
    enter();
    calls.push_back(std::move(call));
    leave();
  }

  std::atomic<bool> busy_{false};
  os::ScriptedDesktop desktop_;
  std::unique_ptr<os::Desktop> platform_;
  QuietPill pill_;
  QuietInsertion insertion_;
  DeliveryReceipts receipts_;
  std::unique_ptr<DeliveryServices> services_;
};

TakeStep cloud_answer(TakeId take, CloudTakeEvent event) {
  return step::CloudAnswer{take, std::make_shared<CloudEvent>(CloudEvent{std::move(event)})};
}

class StepHandling : public ::testing::Test {
 protected:
  void TearDown() override {
    registry.set_listener(std::nullopt);
  }
  base::Status handle(TakeStep step) { return handle_take_step(std::move(step), controller, links); }

  StageLines log;
  RecordingController controller;
  LiveTakeRegistry registry;
  CurrentLiveWords words;
  std::vector<std::string> pill_words;
  StepLinks links{registry, words,
                  [this](TakeId take, std::string text) { pill_words.push_back(take_label(take) + " " + text); }};
};

TEST_F(StepHandling, KindsThatGoToTheControllersOperations) {
  struct Case {
    TakeStep step;
    std::vector<std::string> calls;
  };
  controller.clock_.advance(2500ms);
  std::vector<Case> cases;
  cases.push_back({TakeSignal{TakeStart{3, nullptr, nullptr}}, {"lifecycle 0"}});
  cases.push_back({TakeSignal{TakeSealed{3, true}}, {"lifecycle 2"}});
  cases.push_back({step::TranslationResult{4, std::make_shared<TranslationAnswer>()}, {"translation g4"}});
  cases.push_back({step::LocalWords{6, std::make_shared<LocalWordsResult>()}, {"local words g6"}});
  cases.push_back({step::NetworkChanged{"woke from sleep"}, {"standby closed (woke from sleep)"}});
  // The breaker hears the outcome first, with the seconds since the controller started.
  cases.push_back({step::ComposerResult{5, std::make_shared<ComposerAnswer>(ComposerAnswer{"text"}), true},
                   {"breaker text at 2.500000", "online outcome g5 text"}});
  // Already counted: the breaker is left alone.
  cases.push_back({step::ComposerResult{7, std::make_shared<ComposerAnswer>(ComposerAnswer{"none"}), false},
                   {"online outcome g7 none"}});
  // Steps without their payload are dropped.
  cases.push_back({step::TranslationResult{4, nullptr}, {}});
  cases.push_back({step::ComposerResult{5, nullptr, true}, {}});
  cases.push_back({step::CloudAnswer{1, nullptr}, {}});
  for (auto& c : cases) {
    controller.calls.clear();
    const auto label = std::string(take_step_label(c.step));
    ASSERT_TRUE(handle(std::move(c.step)));
    EXPECT_EQ(controller.calls, c.calls) << label;
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(StepHandling, ReadyIsLoggedAndTimedWhileTheTakeIsOnline) {
  controller.live[7] = {};
  controller.live[5] = {false, false, {}};
  controller.clock_.advance(3s);
  ASSERT_TRUE(handle(cloud_answer(7, cloud::Ready{412, 900, true, false})));
  ASSERT_TRUE(handle(cloud_answer(5, cloud::Ready{std::nullopt, std::nullopt, false, true})));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "online take: take=g7 ready (recognition 412 ms) cleanup accepted=true pending=false "
                             "terminal-budget=900ms",
                             "online take: take=g5 ready cleanup accepted=false pending=true",
                         }));
  EXPECT_EQ(controller.live[7].cloud.ready_at, controller.clock_.monotonic_now());
  EXPECT_FALSE(controller.live[5].cloud.ready_at);  // no online part left
}

TEST_F(StepHandling, AdvisoryAndNothing) {
  controller.live[9] = {};
  ASSERT_TRUE(handle(cloud_answer(9, cloud::Nothing{})));
  ASSERT_TRUE(handle(cloud_answer(9, cloud::Advisory{"slow network"})));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"online take: take=g9 advisory: slow network"});
}

TEST_F(StepHandling, AnswersForAFinishedTakeChangeNothing) {
  ASSERT_TRUE(handle(cloud_answer(4, cloud::Ready{1, 2, true, true})));
  ASSERT_TRUE(handle(cloud_answer(4, cloud::Advisory{"late"})));
  ASSERT_TRUE(handle(cloud_answer(4, cloud::LiveWords{"late", " words"})));
  ASSERT_TRUE(handle(cloud_answer(4, cloud::FinalResult{std::make_shared<CloudTakeResult>(CloudTakeResult{"r"})})));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(pill_words.empty());
  EXPECT_TRUE(controller.calls.empty());
}

TEST_F(StepHandling, EarlyFinalResultWaitsInTheTakeAndALaterOneReplacesIt) {
  controller.live[3] = {};
  auto first = std::make_shared<CloudTakeResult>(CloudTakeResult{"first"});
  auto second = std::make_shared<CloudTakeResult>(CloudTakeResult{"second"});
  ASSERT_TRUE(handle(cloud_answer(3, cloud::FinalResult{first})));
  ASSERT_TRUE(handle(cloud_answer(3, cloud::FinalResult{second})));
  EXPECT_EQ(controller.live[3].cloud.final_result, second);
  EXPECT_EQ(first.use_count(), 1);  // released
  EXPECT_TRUE(controller.calls.empty());

  controller.live[3].terminal = true;
  ASSERT_TRUE(handle(cloud_answer(3, cloud::FinalResult{std::make_shared<CloudTakeResult>(CloudTakeResult{"now"})})));
  EXPECT_EQ(controller.calls, std::vector<std::string>{"final g3 now"});
}

TEST_F(StepHandling, LiveWordsGoToTheListenerAndTheCurrentRecordOrToThePill) {
  std::vector<std::string> heard;
  registry.set_listener([&](TakeId take, std::string_view text) { heard.push_back(take_label(take) + " " + std::string(text)); });
  for (TakeId take : {1, 2, 3}) controller.live[take] = {};
  registry.enter(1, {.first = true, .second = false});
  registry.enter(2, {.first = true, .second = true});  // marked: the listener no longer hears it
  words.reset(1);

  ASSERT_TRUE(handle(cloud_answer(1, cloud::LiveWords{"  hello", " there\n"})));
  ASSERT_TRUE(handle(cloud_answer(1, cloud::LiveWords{" \n\t", "\u3000"})));  // only white space
  ASSERT_TRUE(handle(cloud_answer(2, cloud::LiveWords{"second", ""})));
  ASSERT_TRUE(handle(cloud_answer(3, cloud::LiveWords{"not live ", ""})));

  EXPECT_EQ(heard, std::vector<std::string>{"g1 hello there"});
  EXPECT_EQ(words.snapshot(), (LiveWordsSnapshot{true, 1, "hello there", true}));
  EXPECT_EQ(pill_words, std::vector<std::string>{"g3 not live"});

  // The same words again are not a change.
  EXPECT_EQ(words.take_changed(), "hello there");
  ASSERT_TRUE(handle(cloud_answer(1, cloud::LiveWords{"hello ", "there"})));
  EXPECT_EQ(words.take_changed(), std::nullopt);
}

TEST_F(StepHandling, NetworkBackClosesTheStandbyAndSaysWhetherTheCloudIsHeld) {
  const std::pair<std::optional<double>, std::string> cases[] = {
      {std::nullopt, "available"}, {0.0, "available"}, {-1.0, "available"}, {12.5, "still held"}};
  for (const auto& [hold, word] : cases) {
    controller.calls.clear();
    controller.hold = hold;
    ASSERT_TRUE(handle(step::NetworkBack{}));
    EXPECT_EQ(controller.calls, std::vector<std::string>{"standby closed (network back)"});
    EXPECT_EQ(log.lines().back(), "online take: network back: the cloud is " + word);
  }
}

TEST_F(StepHandling, LocalCleanupResultChoosesWhatToType) {
  struct Case {
    std::shared_ptr<CleanupAnswer> answer;
    std::string line;
    std::string call;
  };
  const Case cases[] = {
      {std::make_shared<CleanupAnswer>(CleanupAnswer{CleanupNotUsed{"timeout"}}),
       "take=g8 local cleanup not used (timeout, 42 ms): typed as heard", "deliver g8 [um hello] before=[-] flag"},
      {std::make_shared<CleanupAnswer>(CleanupAnswer{CleanedText{"Hello."}}), "take=g8 local cleanup applied in 42 ms",
       "deliver g8 [Hello.] before=[um hello] flag"},
      {std::make_shared<CleanupAnswer>(CleanupAnswer{CleanedText{"um hello"}}),
       "take=g8 local cleanup unchanged in 42 ms", "deliver g8 [um hello] before=[-] flag"},
      {nullptr, "take=g8 local cleanup not used (internal error, 42 ms): typed as heard",
       "deliver g8 [um hello] before=[-] flag"},
  };
  for (const auto& c : cases) {
    controller.calls.clear();
    controller.cleanup[8] = std::make_shared<LocalCleanupTake>(
        LocalCleanupTake{"um hello", controller.clock_.monotonic_now(), nullptr, true});
    controller.clock_.advance(42ms + 900us);
    ASSERT_TRUE(handle(step::CleanupResult{8, c.answer}));
    EXPECT_EQ(log.lines().back(), "online take: " + c.line);
    EXPECT_EQ(controller.calls, std::vector<std::string>{c.call});
    EXPECT_FALSE(controller.cleanup.contains(8));
  }

  // No take waiting: dropped.
  const auto lines = log.lines().size();
  controller.calls.clear();
  ASSERT_TRUE(handle(step::CleanupResult{8, std::make_shared<CleanupAnswer>(CleanupAnswer{CleanedText{"x"}})}));
  EXPECT_EQ(log.lines().size(), lines);
  EXPECT_TRUE(controller.calls.empty());
}

PendingDelivery pending(std::optional<HistorySave> history) {
  PendingDelivery d;
  d.text = "typed text";
  d.account = "acct-1";
  d.history = std::move(history);
  return d;
}

TakeStep typed(TakeId take, TypedVerdict verdict, bool check_follows) {
  auto result = std::make_shared<InsertionResult>();
  result->pasted.outcome = PasteOutcome{verdict, std::nullopt, std::nullopt, check_follows};
  return step::TypedWords{take, std::move(result)};
}

TakeStep refused(TakeId take, std::string refusal) {
  auto result = std::make_shared<InsertionResult>();
  result->refusal = std::move(refusal);
  return step::TypedWords{take, std::move(result)};
}

TEST_F(StepHandling, TypedWordsAndTheInsertionCheckSettleTheDelivery) {
  controller.tables.pending_deliveries[11] = pending(HistorySave{"h11"});
  controller.tables.awaiting_delivery.insert(11);
  ASSERT_TRUE(handle(typed(11, TypedVerdict::Posted, true)));
  EXPECT_FALSE(controller.tables.pending_deliveries.contains(11));
  ASSERT_TRUE(controller.tables.pending_checks.contains(11));

  // The field did not take the words (verdict 3) and the clipboard kept them.
  ASSERT_TRUE(handle(step::TargetCheck{11, std::make_shared<TargetCheckResult>(TargetCheckResult{3, 1})}));
  EXPECT_FALSE(controller.tables.pending_checks.contains(11));
  EXPECT_EQ(controller.history.saved, std::vector<std::string>{"h11 not inserted (insertionRejected)"});
  EXPECT_EQ(log.lines().back(),
            "online take: take=g11 not inserted (the field did not take the words): copied for Ctrl+V");

  // A paste the job refused is text that was not typed.
  controller.tables.pending_deliveries[14] = pending(HistorySave{"h14"});
  ASSERT_TRUE(handle(refused(14, "noFocusedApp")));
  EXPECT_FALSE(controller.tables.pending_deliveries.contains(14));
  EXPECT_EQ(controller.history.saved.back(), "h14 not inserted (noFocusedApp)");

  // Reports for a take without a pending delivery are ignored.
  const auto saved = controller.history.saved.size();
  ASSERT_TRUE(handle(typed(12, TypedVerdict::Failed, false)));
  ASSERT_TRUE(handle(step::TypedWords{12, nullptr}));
  ASSERT_TRUE(handle(step::TargetCheck{12, std::make_shared<TargetCheckResult>(TargetCheckResult{1, 0})}));
  EXPECT_EQ(controller.history.saved.size(), saved);
}

TEST_F(StepHandling, BrokenInvariantOfTypedWordsIsAnswered) {
  controller.tables.pending_deliveries[13] = pending(std::nullopt);
  const auto status = handle(typed(13, TypedVerdict::Posted, true));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().code, "broken_invariant");
}

// The real step driver with the step handling as its step applier.
class DriverHandlers final : public TakeStepHandlers {
 public:
  DriverHandlers(RecordingController& controller, const StepLinks& links) : controller_(controller), links_(links) {}
  base::Status apply_take_step(TakeStep step, TakeThreadState&) override {
    return handle_take_step(std::move(step), controller_, links_);
  }
  void run_take_timer(TakeThreadState&) override {}
  bool is_ask_take(TakeId) override { return false; }
  bool end_ask_take(TakeId) override { return false; }
  void notify_take_ended(TakeId take, std::uint8_t ending) override {
    ended.push_back(take_label(take) + " " + std::to_string(ending));
  }
  std::vector<std::string> ended;

 private:
  RecordingController& controller_;
  const StepLinks& links_;
};

TEST_F(StepHandling, DriverHandlesStepsOneAtATimeInEachSendersOrder) {
  constexpr int kSenders = 4;
  constexpr int kSteps = 50;
  for (TakeId take = 1; take <= kSenders; ++take) controller.live[take] = {};
  auto channel = TakeChannel::create();
  DriverHandlers handlers(controller, links);
  TakeThreadGauges gauges;
  TakeClock clock(os::make_real_clock());
  std::thread driver([&, receiver = std::move(channel.receiver)]() mutable {
    take_step_driver(new_take_thread_state(1, clock.clock(), std::nullopt), std::move(receiver), handlers, clock,
                     gauges);
  });
  std::vector<std::thread> senders;
  for (TakeId take = 1; take <= kSenders; ++take) {
    senders.emplace_back([take, sender = channel.sender] {
      for (int i = 0; i < kSteps; ++i) {
        ASSERT_TRUE(sender.send(cloud_answer(take, cloud::Advisory{std::to_string(i)})));
        ASSERT_TRUE(sender.send(step::NetworkChanged{take_label(take) + " " + std::to_string(i)}));
      }
    });
  }
  for (auto& s : senders) s.join();
  { auto gone = std::move(channel.sender); }
  driver.join();

  EXPECT_EQ(controller.overlaps.load(), 0);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), std::size_t{kSenders * kSteps});
  ASSERT_EQ(controller.calls.size(), std::size_t{kSenders * kSteps});
  for (TakeId take = 1; take <= kSenders; ++take) {
    std::vector<std::string> advisories;
    std::vector<std::string> closes;
    const std::string prefix = "online take: take=" + take_label(take) + " advisory: ";
    for (const auto& line : lines) {
      if (line.starts_with(prefix)) advisories.push_back(line.substr(prefix.size()));
    }
    const std::string reason = "standby closed (" + take_label(take) + " ";
    for (const auto& call : controller.calls) {
      if (call.starts_with(reason)) closes.push_back(call.substr(reason.size(), call.size() - reason.size() - 1));
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kSteps; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(advisories, expected) << take;
    EXPECT_EQ(closes, expected) << take;
  }
}

TEST_F(StepHandling, DriverDropsTakesWhenAStepBreaksAnInvariant) {
  controller.tables.pending_deliveries[21] = pending(std::nullopt);
  controller.live[22] = {};
  auto channel = TakeChannel::create();
  DriverHandlers handlers(controller, links);
  TakeThreadGauges gauges;
  auto manual = std::make_shared<os::ManualClock>();
  TakeClock clock(manual);
  auto state = new_take_thread_state(1, *manual, std::nullopt);
  state.live_takes[22] = TakeRecord{22, nullptr};
  state.pending_deliveries[21] = nullptr;

  ASSERT_TRUE(channel.sender.send(typed(21, TypedVerdict::Posted, true)));
  ASSERT_TRUE(channel.sender.send(cloud_answer(22, cloud::Advisory{"still running"})));
  { auto gone = std::move(channel.sender); }
  take_step_driver(std::move(state), std::move(channel.receiver), handlers, clock, gauges);

  EXPECT_EQ(log.lines(), (std::vector<std::string>{"online take: a take step failed (internal error): takes dropped",
                                                   "online take: take=g22 advisory: still running"}));
  EXPECT_EQ(handlers.ended, (std::vector<std::string>{"g21 4", "g22 4"}));
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
