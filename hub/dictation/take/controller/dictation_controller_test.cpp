#include "hub/dictation/take/controller/dictation_controller.h"
#include "hub/dictation/take/controller/controller_posts.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take {
namespace {

using namespace std::chrono_literals;

using platform::StageLines;

class ScriptedOpener final : public TakeOpener {
 public:
  std::expected<void, std::string> open_take_microphone(TakeId take) override {
    if (throw_on_open) throw std::runtime_error("broken");
    opened.push_back(take);
    if (open_failure) return std::unexpected(*open_failure);
    return {};
  }
  bool close_take_microphone(TakeId take, const GestureAction&) override {
    closed.push_back(take);
    return close_answer;
  }
  void take_audio_sealed(TakeId take) override { sealed.push_back(take); }
  bool let_go_take_slot(TakeId) override { return let_go_answer; }
  void set_microphone_suspended(bool s) override { suspended.push_back(s); }

  std::optional<std::string> open_failure;
  bool throw_on_open = false;
  bool close_answer = true;
  bool let_go_answer = false;
  std::vector<TakeId> opened, closed, sealed;
  std::vector<bool> suspended;
};

class RecordingServices final : public ControllerServices {
 public:
  void publish_pill(TakeId take, PillState state) override { pills.emplace_back(take, pill_kind(state)); last_pill = state; }
  void play_take_cue(TakeId take, std::uint8_t cue, bool) override { cues.emplace_back(take, cue); }
  void send_media_notice(std::uint8_t kind, TakeId take) override { media.emplace_back(kind, take); }
  void send_key_inputs(std::vector<std::pair<std::uint16_t, bool>> keys) override {
    injected.insert(injected.end(), keys.begin(), keys.end());
  }
  bool stop_microphone_test() override { return mic_test_running; }
  void emit_microphone_test_status() override { ++mic_test_emits; }
  void refresh_tray_start_stop(bool dictating) override { tray.push_back(dictating); }
  bool post_escape_state(bool dictating) override {
    escape.push_back(dictating);
    return true;
  }
  bool post_take_signal(TakeSignal signal) override {
    signals.push_back(std::move(signal));
    return true;
  }
  std::uint64_t unfinished_take_count() override { return unfinished; }
  bool apply_shortcut_settings(const msg::ShortcutSettings& s) override {
    applied.push_back(s);
    return true;
  }
  std::int64_t unix_ms_now() override { return 1700000000000; }

  std::vector<std::pair<TakeId, std::string_view>> pills;
  PillState last_pill;
  std::vector<std::pair<TakeId, std::uint8_t>> cues;
  std::vector<std::pair<std::uint8_t, TakeId>> media;
  std::vector<std::pair<std::uint16_t, bool>> injected;
  bool mic_test_running = false;
  int mic_test_emits = 0;
  std::vector<bool> tray, escape;
  std::vector<TakeSignal> signals;
  std::uint64_t unfinished = 0;
  std::vector<msg::ShortcutSettings> applied;
};

class ControllerTest : public ::testing::Test {
 protected:
  void make(GestureMode mode, std::vector<ShortcutBinding> bindings = {{0xA5, 0}}) {
    auto inbox = ControllerInbox::create();
    state = std::make_shared<ShortcutState>(inbox.sender, mode, std::move(bindings));
    auto owned = std::make_unique<ScriptedOpener>();
    opener = owned.get();
    controller = std::make_shared<DictationController>(ControllerParts{
        state, std::move(owned), nullptr, services, ask, records, gauges, awake, gesture});
    receiver.emplace(std::move(inbox.receiver));
  }
  double now() const { return gesture.now_ms(); }
  void key(std::uint32_t index, bool down) { controller->handle(msg::KeyEdges{now(), {{index, down}}}); }
  void mic(msg::MicrophoneEventKind e) { controller->handle(msg::MicrophoneEvent{std::move(e)}); }
  TakePhase phase() const { return controller->machine().phase; }

  StageLines lines;
  std::shared_ptr<os::ManualClock> clock = std::make_shared<os::ManualClock>();
  GestureClock gesture{clock};
  RecordingServices services;
  AskSide ask;
  GestureRecords records;
  ControllerGauges gauges;
  os::ScriptedExecutionState awake;
  std::shared_ptr<ShortcutState> state;
  ScriptedOpener* opener = nullptr;
  std::shared_ptr<DictationController> controller;
  std::optional<ControllerReceiver> receiver;
};

TEST_F(ControllerTest, HoldTakeRunsFromPressToSealAndRepublishesItsState) {
  make(GestureMode::hold);
  key(0, true);
  EXPECT_EQ(opener->opened, std::vector<TakeId>{1});
  EXPECT_EQ(phase(), TakePhase::live);
  EXPECT_EQ(records.live.ids(), std::vector<TakeId>{1});
  ASSERT_FALSE(services.pills.empty());
  EXPECT_EQ(services.pills[0], std::make_pair(TakeId{1}, std::string_view("listening")));
  EXPECT_TRUE(lines.has("local-mic take: take=g1 opened, microphone starting"));
  EXPECT_TRUE(lines.has("key edge: dictate#0 pressed mode=hold latched=false effect=open take=live"));
  EXPECT_TRUE(state->busy.load());
  EXPECT_EQ(gauges.current_take.load(), 1u);
  EXPECT_TRUE(gauges.dictating.load());
  EXPECT_EQ(services.tray, std::vector<bool>{true});
  EXPECT_EQ(services.escape, std::vector<bool>{true});
  EXPECT_TRUE(awake.keeps_awake());

  mic(msg::MicrophoneReady{1});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 microphone ready effect=ready-cue"));
  EXPECT_EQ(services.cues, (std::vector<std::pair<TakeId, std::uint8_t>>{{1, 1}}));

  clock->advance(2s);
  key(0, false);
  EXPECT_EQ(opener->closed, std::vector<TakeId>{1});
  EXPECT_EQ(phase(), TakePhase::finishing);
  EXPECT_TRUE(records.closed.contains(1));
  EXPECT_DOUBLE_EQ(records.last_stop_time.load(), 2000.0);
  EXPECT_FALSE(gauges.dictating.load());
  EXPECT_EQ(services.tray, (std::vector<bool>{true, false}));
  EXPECT_EQ(services.escape, (std::vector<bool>{true, false}));
  EXPECT_FALSE(awake.keeps_awake());

  state->hook_keys = 4;
  mic(msg::AudioSealed{1, 32000, true, 900});
  EXPECT_TRUE(lines.has(
      "local-mic take: take=g1 audio sealed: 32000 samples (2.00 s at 16 kHz) complete=true peak=900 (hook: 4 keys, 0 "
      "over 1 ms, slowest 0 us)"));
  EXPECT_EQ(opener->sealed, std::vector<TakeId>{1});
  EXPECT_EQ(phase(), TakePhase::idle);
  EXPECT_FALSE(records.closed.contains(1));
  EXPECT_TRUE(records.live.ids().empty());
  EXPECT_EQ(services.cues.back(), std::make_pair(TakeId{1}, std::uint8_t{2}));
  EXPECT_EQ(services.media, (std::vector<std::pair<std::uint8_t, TakeId>>{{0, 1}, {1, 1}}));
  EXPECT_FALSE(state->busy.load());
  EXPECT_EQ(gauges.current_take.load(), 0u);
  // Set once when the take went live, cleared once when it left, not per message.
  EXPECT_EQ(awake.calls(), (std::vector<std::uint32_t>{os::kEsKeepAwake, os::kEsContinuous}));
}

TEST_F(ControllerTest, PressesWhileTheLastDictationFinishesAreDiscarded) {
  make(GestureMode::hold);
  key(0, true);
  key(0, false);
  ASSERT_EQ(phase(), TakePhase::finishing);
  key(0, true);  // finishing dictation take: always discarded
  EXPECT_TRUE(lines.has("local-mic blocked: dictate#0 press discarded — the previous dictation is still finishing"));
  EXPECT_EQ(opener->opened.size(), 1u);

  mic(msg::AudioSealed{1, 0, false, 0});
  ASSERT_EQ(phase(), TakePhase::idle);
  services.unfinished = 1;
  clock->advance(119999ms);
  key(0, true);  // idle, still unfinished within two minutes
  EXPECT_EQ(opener->opened.size(), 1u);
  clock->advance(1ms);
  key(0, true);  // exactly two minutes later the press goes through
  EXPECT_TRUE(lines.has(
      "local-mic hotkey: the previous dictation is still unfinished 120 s after it stopped: this press opens a new take"));
  EXPECT_EQ(opener->opened, (std::vector<TakeId>{1, 2}));

  services.unfinished = 0;
  EXPECT_EQ(phase(), TakePhase::live);
}

TEST_F(ControllerTest, WithNothingUnfinishedAPressRightAfterAStopOpens) {
  make(GestureMode::toggle);
  key(0, true);
  key(0, false);
  key(0, true);  // toggle: closes
  key(0, false);
  mic(msg::AudioSealed{1, 0, true, 0});
  key(0, true);
  EXPECT_EQ(opener->opened, (std::vector<TakeId>{1, 2}));
}

TEST_F(ControllerTest, TrayStartInHoldModeHoldsTheKeyUntilTrayStop) {
  make(GestureMode::hold);
  controller->handle(msg::TrayStart{});
  EXPECT_EQ(phase(), TakePhase::live);
  controller->handle(msg::TrayStop{});
  // The held programmatic key's release closes the take.
  EXPECT_TRUE(lines.has("key edge: dictate#5 released mode=hold latched=false effect=closed-before-ready+close take=finishing"));
  EXPECT_EQ(phase(), TakePhase::finishing);
}

TEST_F(ControllerTest, TrayStartInToggleIsATapAndTrayStopEndsTheTake) {
  make(GestureMode::toggle);
  controller->handle(msg::TrayStart{});
  EXPECT_EQ(phase(), TakePhase::live);
  EXPECT_TRUE(lines.has("key edge: dictate#5 released mode=toggle latched=true effect=none take=live"));
  controller->handle(msg::TrayStop{});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by tray_stop"));
  EXPECT_EQ(phase(), TakePhase::finishing);
}

TEST_F(ControllerTest, EscapeCancelsTheLiveTakeAndTellsTheTakeThread) {
  make(GestureMode::hybrid);
  key(0, true);
  key(0, false);  // a tap: hands-free
  controller->handle(msg::CancelDictation{});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by cancelled"));
  EXPECT_EQ(phase(), TakePhase::finishing);
  ASSERT_EQ(services.signals.size(), 1u);
  const auto& cancel = std::get<TakeCancel>(services.signals[0]);
  EXPECT_EQ(cancel.take_id, std::optional<TakeId>(1));

  // Without a live take the take thread cancels its latest take.
  controller->handle(msg::CancelDictation{});
  ASSERT_EQ(services.signals.size(), 2u);
  EXPECT_EQ(std::get<TakeCancel>(services.signals[1]).take_id, std::nullopt);
}

TEST_F(ControllerTest, PillPressesAfterTheTakeEndedOnlyLog) {
  make(GestureMode::hold);
  controller->handle(msg::PillFinish{});
  controller->handle(msg::PillCancel{});
  const std::string line = "key edge: a press on the pill's ✓ or red mark came after its dictation ended: nothing done";
  EXPECT_EQ(std::ranges::count(lines.lines(), line), 2);
  EXPECT_TRUE(services.signals.empty());

  key(0, true);
  controller->handle(msg::PillFinish{});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by pill_finish"));
}

TEST_F(ControllerTest, SessionLockEndsTheTakeReleasesHeldKeysAndStopsWarming) {
  make(GestureMode::hold);
  services.mic_test_running = true;
  key(0, true);
  controller->handle(msg::SessionEvent{0, false, now(), {0}});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by session_lock"));
  EXPECT_TRUE(lines.has("key edge: dictate#0 released (key-up lost: session_lock) effect=ignored take=finishing"));
  EXPECT_EQ(opener->suspended, std::vector<bool>{true});
  EXPECT_EQ(services.mic_test_emits, 1);
  EXPECT_FALSE(awake.keeps_awake());

  controller->handle(msg::SessionEvent{2, true, now(), {}});
  EXPECT_EQ(opener->suspended, (std::vector<bool>{true, false}));
  EXPECT_TRUE(lines.has("hotkey recovery: scheduled after session_unlock (released 0 stale hold(s))"));
  controller->handle(msg::SessionEvent{7, false, now(), {}});
  EXPECT_TRUE(lines.has("hotkey recovery: display_change): no reinstall, reclaim is off (released 0 stale hold(s))"));
}

TEST_F(ControllerTest, SleepEndsTheTakeWithItsReason) {
  make(GestureMode::toggle);
  key(0, true);
  controller->handle(msg::SessionEvent{1, false, now(), {}});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by system_sleep"));
  EXPECT_EQ(phase(), TakePhase::finishing);
}

TEST_F(ControllerTest, MicrophoneLostBeforeReadyEndsTheTakeWithItsNotice) {
  make(GestureMode::hold);
  opener->let_go_answer = true;
  key(0, true);
  mic(msg::MicrophoneFault{1, "startup_timeout_first_audio"});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 microphone fault: startup_timeout_first_audio"));
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by microphone_fault"));
  EXPECT_TRUE(lines.has("local-mic take: take=g1 microphone let go: the slot frees now"));
  EXPECT_EQ(phase(), TakePhase::idle);
  EXPECT_EQ(gauges.last_microphone_failure.load(), 1u);
  EXPECT_EQ(services.pills.back(), std::make_pair(TakeId{1}, std::string_view("notice")));
  EXPECT_EQ(std::get<PillNotice>(services.last_pill.state).icon, "micOff");
}

TEST_F(ControllerTest, MicrophoneLostAfterReadyShowsNoNotice) {
  make(GestureMode::hold);
  key(0, true);
  mic(msg::MicrophoneReady{1});
  const auto pills = services.pills.size();
  mic(msg::MicrophoneFault{1, "device_lost"});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by microphone_fault"));
  EXPECT_EQ(phase(), TakePhase::finishing);
  EXPECT_EQ(services.pills.size(), pills);
  EXPECT_EQ(gauges.last_microphone_failure.load(), 0u);
}

TEST_F(ControllerTest, AMicrophoneThatCannotOpenEndsTheTakeAtOnce) {
  make(GestureMode::hold);
  opener->open_failure = "microphone_denied";
  key(0, true);
  EXPECT_TRUE(lines.has("local-mic take: take=g1 could not open the microphone: microphone_denied"));
  EXPECT_EQ(phase(), TakePhase::idle);
  EXPECT_TRUE(records.live.ids().empty());
  EXPECT_EQ(services.pills.back(), std::make_pair(TakeId{1}, std::string_view("notice")));
  EXPECT_TRUE(services.cues.empty());  // never closed: no end cue
  EXPECT_DOUBLE_EQ(records.last_stop_time.load(), 0.0);  // the pushed reset does not count as a stop
}

TEST_F(ControllerTest, NotSentAndLongestTakeEndTheLiveTake) {
  make(GestureMode::toggle);
  key(0, true);
  controller->handle(msg::NotSent{7});  // another take: ignored
  EXPECT_EQ(phase(), TakePhase::live);
  controller->handle(msg::NotSent{1});
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by not_sent"));

  mic(msg::AudioSealed{1, 0, false, 0});
  key(0, false);
  key(0, true);
  mic(msg::LongestTake{2});
  EXPECT_TRUE(lines.has("local-mic take: take=g2 ended by longest_take"));
}

TEST_F(ControllerTest, AdministratorWindowSparesHandsFreeButEndsAHeldTake) {
  make(GestureMode::hybrid);
  key(0, true);
  key(0, false);  // hands-free
  controller->handle(msg::AdministratorWindow{now()});
  EXPECT_EQ(phase(), TakePhase::live);

  controller->handle(msg::CancelDictation{});
  mic(msg::AudioSealed{1, 0, false, 0});
  key(0, true);  // held
  controller->handle(msg::AdministratorWindow{now()});
  EXPECT_TRUE(lines.has("local-mic take: take=g2 ended by administrator_window"));
  const auto& notice = std::get<PillNotice>(services.last_pill.state);
  EXPECT_EQ(notice.title, "Recording stopped");
  EXPECT_TRUE(notice.problem);
}

TEST_F(ControllerTest, HandsFreeHintIsShownOncePerTake) {
  make(GestureMode::hybrid);
  key(0, true);
  mic(msg::MicrophoneReady{1});
  key(0, false);
  key(1, false);  // another message: no second hint
  EXPECT_EQ(std::ranges::count(services.pills, std::make_pair(TakeId{1}, std::string_view("handsFree"))), 1);
  EXPECT_EQ(std::get<PillHandsFree>(services.last_pill.state).finish_key, "the shortcut");
}

TEST_F(ControllerTest, RawInputPressOfALoneMenuKeyInjectsTheDummyKey) {
  make(GestureMode::toggle, {{0xA5, 0}, {0x20, 0x0001}});
  controller->handle(msg::RawInputEdges{now(), {{0, true}}});
  EXPECT_TRUE(lines.has("key edge: dictate#0 press reached the app without the hook: started from raw input"));
  EXPECT_EQ(services.injected, (std::vector<std::pair<std::uint16_t, bool>>{{0xE8, false}, {0xE8, true}}));
  services.injected.clear();
  controller->handle(msg::RawInputEdges{now(), {{1, true}}});  // Ctrl+Space: no dummy key
  EXPECT_TRUE(services.injected.empty());
}

TEST_F(ControllerTest, ChangedSettingsWaitForTheTakeAndIdenticalOnesAreDropped) {
  make(GestureMode::hold);
  controller->handle(msg::ShortcutSettings{0, {{0xA5, 0}}});
  EXPECT_TRUE(services.applied.empty());

  key(0, true);
  controller->handle(msg::ShortcutSettings{1, {{0x20, 2}}});
  EXPECT_TRUE(services.applied.empty());
  key(0, false);
  mic(msg::AudioSealed{1, 0, true, 0});
  ASSERT_EQ(services.applied.size(), 1u);
  EXPECT_EQ(state->mode(), GestureMode::toggle);
  EXPECT_EQ(controller->machine().mode, GestureMode::toggle);
  EXPECT_EQ(state->dictation_bindings(), (std::vector<ShortcutBinding>{{0x20, 2}}));
}

TEST_F(ControllerTest, AnInternalErrorResetsTheGestureState) {
  make(GestureMode::hold);
  opener->throw_on_open = true;
  key(0, true);
  EXPECT_TRUE(lines.has("local-mic hotkey: a key edge failed (internal error) — shortcut state reset"));
  EXPECT_EQ(phase(), TakePhase::idle);
  EXPECT_EQ(controller->machine().next_take_id, 1u);
  EXPECT_FALSE(state->busy.load());
}

TEST_F(ControllerTest, TheKeysThreadAnswersClaimsAndEndsWithItsInbox) {
  make(GestureMode::hold);
  auto thread = start_dictation_keys_thread(std::move(*receiver), controller, state);
  ASSERT_TRUE(thread.has_value());
  EXPECT_EQ(claim_idle_take(state.get()), std::make_pair(true, TakeId{1}));
  EXPECT_EQ(claim_idle_take(state.get()), std::make_pair(true, TakeId{2}));
  ASSERT_TRUE(state->post(msg::KeyEdges{0, {{0, true}}}));
  // The claim is handled after the press: the take is live, so no id.
  EXPECT_EQ(claim_idle_take(state.get()), std::make_pair(false, TakeId{0}));
  EXPECT_EQ(opener->opened, std::vector<TakeId>{3});
  state->close_inbox();
  controller.reset();
  EXPECT_TRUE(thread->join().has_value());
  EXPECT_EQ(claim_idle_take(state.get()).first, false);
}

TEST_F(ControllerTest, ALockNoticeEndsALiveTakeOnTheKeysThread) {
  make(GestureMode::toggle);
  os::ScriptedSessionNotices notices;
  auto watch = watch_session_notices(notices, state, gesture, true);
  auto thread = start_dictation_keys_thread(std::move(*receiver), controller, state);
  ASSERT_TRUE(thread.has_value());
  ASSERT_TRUE(state->post(msg::KeyEdges{0, {{0, true}}}));
  notices.raise(os::SessionNotice::session_lock);
  // Messages are handled in order: the claim's answer comes after the lock was handled.
  EXPECT_EQ(claim_idle_take(state.get()), std::make_pair(false, TakeId{0}));
  EXPECT_TRUE(lines.has("local-mic take: take=g1 ended by session_lock"));
  EXPECT_EQ(opener->closed, std::vector<TakeId>{1});
  EXPECT_EQ(awake.calls(), (std::vector<std::uint32_t>{os::kEsKeepAwake, os::kEsContinuous}));
  watch.reset();
  state->close_inbox();
  controller.reset();
  EXPECT_TRUE(thread->join().has_value());
}

TEST(ClaimIdleTake, AnswersFalseWithoutAState) { EXPECT_EQ(claim_idle_take(nullptr), std::make_pair(false, TakeId{0})); }

}  // namespace
}  // namespace zuvo::hub::dictation::take
