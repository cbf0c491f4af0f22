// Delivery and the paste job against a scripted take runtime, a text-insertion fake that types
// into the scripted desktop's focused field, the real take channel and the real delivery outcome.

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/utf.h"
#include "hub/dictation/pill/pill_publication.h"
#include "hub/dictation/take/delivery/delivery_outcome.h"
#include "hub/dictation/take/delivery/published_take_pill.h"
#include "hub/dictation/take/paste/deliver_take_text.h"
#include "hub/dictation/take/paste/take_callbacks.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::take {
namespace {

using namespace std::chrono_literals;
using Kind = RuntimeEffectKind;

constexpr TakeId kTake = 5;

// Answers each handshake event with the next effect, unless told to stop at it.
class ScriptedHandshake final : public TakeHandshake {
 public:
  RuntimeStep take_runtime_step(const RuntimeEvent& event) override {
    seen.push_back(event);
    return std::visit([this](const auto& e) { return answer(e); }, event.event);
  }
  RuntimeAnswer apply_insertion(const InsertionEvent& event) override {
    typed.push_back(event);
    return {};
  }

  std::string stop_at;                     // "check", "attempt", "dispatch" or none
  std::optional<std::string> refusal;      // the dispatch check's refusal code
  std::vector<RuntimeEvent> seen;
  std::vector<InsertionEvent> typed;

 private:
  static RuntimeStep effect(Kind kind, std::uint64_t id) { return RuntimeStep{{{kind, id, 0}}, true, std::nullopt}; }
  RuntimeStep answer(const runtime_event::ResultCommitted&) { return effect(Kind::check_insertion, 11); }
  RuntimeStep answer(const runtime_event::InsertionChecked&) {
    return stop_at == "check" ? RuntimeStep{} : effect(Kind::record_insertion_attempt, 12);
  }
  RuntimeStep answer(const runtime_event::AttemptRecorded&) {
    return stop_at == "attempt" ? RuntimeStep{} : effect(Kind::insert, 13);
  }
  RuntimeStep answer(const runtime_event::InsertReady&) {
    if (stop_at == "dispatch") return RuntimeStep{{}, false, refusal};
    return effect(Kind::dispatch, 14);
  }
};

// Text insertion over the scripted desktop: the paste types the text as Unicode keys into the
// window in front, which drops them when it runs elevated.
class DesktopInsertion final : public PasteInsertion {
 public:
  explicit DesktopInsertion(os::ScriptedDesktop& desktop) : desktop_(desktop), platform_(desktop.platform()) {}

  void submit_paste_request(std::uint64_t paste_id, PasteRequest request) override {
    std::lock_guard lock(mu);
    queued.emplace_back(paste_id, std::move(request));
  }
  bool take_targets_password_field(TakeId) override { return password_field; }
  void history_spool_send_pending(const TakeEntry& entry) override {
    std::lock_guard lock(mu);
    pending_entries.push_back(entry.entry_id + ": " + entry.text);
  }
  std::optional<WindowTarget> foreground_window_process_path(os::WindowId window) override {
    const auto info = platform_.windows.window_info(window);
    if (!info) return std::nullopt;
    WindowTarget target{.window = window};
    if (auto path = platform_.windows.process_image_path(info->process_id)) {
      target.image_path = *path;
      target.image_name = path->substr(path->find_last_of('\\') + 1);
    }
    return target;
  }
  bool is_elevated_target(os::WindowId window) override {
    const auto info = platform_.windows.window_info(window);
    if (!info) return false;
    const auto integrity = platform_.windows.process_integrity(info->process_id);
    return !integrity || *integrity > platform_.windows.own_integrity();
  }
  PreparedText prepare_paste_text(TakeId, const std::optional<std::string>&, std::string text, bool) override {
    return {text + suffix, watch};
  }
  bool windows_terminal_check(std::string_view image_name) override {
    return base::ascii_iequals(image_name, "WindowsTerminal.exe");
  }
  PasteAnswer paste_into_target(TakeId, const std::string& text, os::WindowId window, bool terminal,
                                bool not_this_pc) override {
    {
      std::lock_guard lock(mu);
      pastes.push_back({window, terminal, not_this_pc});
    }
    std::vector<os::KeyInput> inputs;
    for (char16_t unit : base::utf8_to_utf16_lossy(text)) {
      inputs.push_back(os::KeyInput::unicode_unit(unit, false));
      inputs.push_back(os::KeyInput::unicode_unit(unit, true));
    }
    const auto taken = platform_.keyboard.send_inputs(inputs, 0x5A56);
    if (taken != inputs.size()) return {2, "input blocked", 1};
    return {0, {}, 0};
  }
  PasteOutcome paste_outcome_record(const PasteAnswer& answer, const PasteTarget& target) override {
    PasteOutcome outcome;
    outcome.verdict = answer.problem ? TypedVerdict::Failed : TypedVerdict::Posted;
    if (answer.problem) outcome.reason = std::string(kInsertionRejected);
    if (auto info = platform_.windows.window_info(target.window)) {
      outcome.target = DeliveryTarget{platform_.windows.process_image_path(info->process_id), std::nullopt, target.window};
    }
    return outcome;
  }
  void send_background_entry_id(std::string entry_id) override {
    std::lock_guard lock(mu);
    background_ids.push_back(std::move(entry_id));
  }

  // The paste thread's view: the window in front with its process.
  std::optional<PasteTarget> found_target() {
    const auto app = platform_.foreground.foreground_app();
    if (!app) return std::nullopt;
    PasteTarget target{app->image_name, std::nullopt, app->window};
    if (app->image_path) target.display_name = platform_.windows.executable_display_name(*app->image_path);
    return target;
  }

  struct Paste {
    os::WindowId window;
    bool terminal;
    bool not_this_pc;
  };
  std::mutex mu;
  bool password_field = false;
  bool watch = false;
  std::string suffix;
  std::vector<std::pair<std::uint64_t, PasteRequest>> queued;
  std::vector<std::string> pending_entries;
  std::vector<std::string> background_ids;
  std::vector<Paste> pastes;

 private:
  os::ScriptedDesktop& desktop_;
  os::Desktop platform_;
};

struct HistoryCall {
  std::string what;  // "finish", "discard", "close", "save"
  std::string entry;
  std::optional<std::string> failure;
};

class RecordingHistory final : public TakeHistoryWriter, public TakeHistoryStore {
 public:
  void history_entry_finish(TakeEntry entry, std::optional<std::string> failure) override {
    calls.push_back({"finish", entry.entry_id + ": " + entry.text, std::move(failure)});
  }
  void history_entry_discard(TakeEntry entry) override { calls.push_back({"discard", entry.entry_id, std::nullopt}); }
  void history_spool_close(std::shared_ptr<HistorySpoolHandle>, TakeEnding ending) override {
    calls.push_back({"close", std::to_string(ending), std::nullopt});
  }
  void save_take_history(HistorySave save, const DeliveryState& state) override {
    calls.push_back({"save", save.entry_id, delivery_state_text(state)});
  }
  void save_take_history_nothing_kept(HistorySave save) override {
    calls.push_back({"save", save.entry_id, "nothing kept"});
  }
  std::vector<HistoryCall> calls;
};

class RecordingPill final : public TakePill {
 public:
  void post(TakeId take, PillState message) override {
    const auto v = pill_state_value(message);
    std::string line = "g" + std::to_string(take) + " " + v["kind"].get<std::string>();
    if (v.contains("word")) line += " " + v["word"].get<std::string>();
    if (v.contains("title")) line += " \"" + v["title"].get<std::string>() + "\"";
    if (v.contains("detail") && v["detail"].is_string()) line += " \"" + v["detail"].get<std::string>() + "\"";
    shown.push_back(line);
  }
  void offer_copy(TakeId take, std::string text, std::string message, std::string entry) override {
    shown.push_back("g" + std::to_string(take) + " kept [" + text + "] \"" + message + "\" " + entry);
  }
  void sound_cue(TakeId take, std::uint8_t event) override {
    shown.push_back("g" + std::to_string(take) + " cue " + std::to_string(event));
  }
  void pet_success(TakeId take) override { shown.push_back("g" + std::to_string(take) + " pet"); }
  std::vector<std::string> shown;
};

class Messages final : public TextInsertion, public FieldEditLearning, public OneTimeHints {
 public:
  std::string not_inserted_message(std::string_view reason) override { return "not typed: " + std::string(reason); }
  void record_last_insertion(os::WindowId, std::string) override {}
  void drop_clear_record() override {}
  void learn_from_field_edits_start(std::string, std::optional<std::string>, os::WindowId) override {}
  std::optional<std::string> one_time_hint(std::string_view) override { return std::nullopt; }
};

// "open" runs; "break" fails with its message; any other text is no command.
class ScriptedCommands final : public VoiceCommands {
 public:
  std::optional<std::string> find_voice_command(std::string_view text) override {
    if (text.starts_with("command ")) return std::string(text.substr(8));
    return std::nullopt;
  }
  base::Result<std::string> run_voice_command(const std::string& command, const CommandTarget& target) override {
    ran.push_back(command + " in " + target.app_name.value_or("?"));
    if (command == "open") return "Opened";
    return base::fail("command_failed", "could not " + command);
  }
  std::vector<std::string> ran;
};

using platform::StageLines;

// The dispatch check as the runtime orders its reasons over the condition bytes.
std::optional<std::string> byte_reasons(const InsertionConditions& c) {
  if (!c.newest_capture()) return "newer_capture";
  if (!c.account()) return "online_routing_changed";
  if (!c.target()) return "target_unavailable";
  return std::nullopt;
}

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop.scripted_windows().add_process({.id = 40, .image_path = "C:\\Apps\\Notes.exe", .display_name = "Notes"});
    notes = desktop.scripted_windows().add_window({.title = "Notes", .process_id = 40});
    field = desktop.scripted_ui_automation().set_tree(
        notes, os::ElementSpec{.control_type = os::control_type::kWindow,
                               .children = {os::ElementSpec{.text_field = true, .text = "Dear "}}});
    field = desktop.scripted_ui_automation().children(field).front();
    desktop.scripted_ui_automation().focus(field);
    desktop.scripted_windows().activate(notes);
    state.latest_take_id = kTake;
    state.step_sender = channel.sender;
  }
  // Steps left in the channel hold take senders; they go before the channel does.
  void TearDown() override {
    while (std::holds_alternative<TakeStep>(channel.receiver.receive(*clock, clock->monotonic_now()))) {
    }
  }

  DeliveredTake record() {
    DeliveredTake r;
    r.runtime = runtime;
    r.identity.entry_id = "entry-5";
    r.account = "acct-1";
    r.app_label = "Notes";
    r.entry_byte = 1;
    r.started_at = clock->monotonic_now() - 3s;
    r.key_up_at = clock->monotonic_now() - 400ms;
    return r;
  }
  static RuntimeStep settled(std::uint8_t flag = 0) { return RuntimeStep{{{Kind::commit_result, 10, flag}}, true, {}}; }
  void deliver(std::optional<std::string> text = "hello world", TakeId take = kTake) {
    deliver_take_text(state, tables, services, take, record(), settled(), kEndingWords, std::move(text), std::nullopt);
  }

  // Runs the queued job as the paste thread would, on a thread of its own.
  void run_paste_thread() {
    std::vector<std::pair<std::uint64_t, PasteRequest>> queued;
    {
      std::lock_guard lock(insertion.mu);
      queued.swap(insertion.queued);
    }
    std::thread paste([&] {
      for (auto& [id, request] : queued) request.completion(request.job(insertion.found_target()));
    });
    paste.join();
  }
  // The TypedWords step the completion posted, handed to the delivery outcome.
  InsertionResult receive_typed_words() {
    auto received = channel.receiver.receive(*clock, clock->monotonic_now());
    auto* step = std::get_if<TakeStep>(&received);
    EXPECT_NE(step, nullptr);
    auto* typed = step ? std::get_if<step::TypedWords>(step) : nullptr;
    EXPECT_NE(typed, nullptr);
    if (!typed) return {};
    EXPECT_EQ(typed->take_id, kTake);
    InsertionResult result = *typed->result;
    EXPECT_TRUE(handle_typed_words(tables, outcome_services, typed_words_report(kTake, result)));
    return result;
  }
  std::string field_text() { return desktop.scripted_ui_automation().field_text(field).value_or("?"); }

  StageLines lines;
  os::ScriptedDesktop desktop;
  os::Desktop platform_ = desktop.platform();
  std::shared_ptr<os::ManualClock> clock = std::make_shared<os::ManualClock>();
  os::WindowId notes = os::kNoWindow;
  os::ElementId field = 0;
  std::shared_ptr<ScriptedHandshake> runtime = std::make_shared<ScriptedHandshake>();
  DesktopInsertion insertion{desktop};
  RecordingHistory history;
  RecordingPill pill;
  Messages messages;
  ScriptedCommands commands;
  DeliveryReceipts receipts;
  std::optional<std::string> signed_in = "acct-1";
  bool identity_missing = false;
  TakeId latest = kTake;
  TakeId highest_cancelled = 0;
  DeliveryServices outcome_services{history,           pill,   messages, messages, messages, receipts,
                                    platform_.foreground, platform_.windows, *clock,
                                    [this] { return signed_in; }};
  TakeDeliveryServices services{
      outcome_services, insertion, history, commands,
      PasteChecks{[this] { return latest; }, [this] { return highest_cancelled; },
                  [this] { return identity_missing; }, [this] { return signed_in; }, byte_reasons, clock}};
  TakeChannel channel = TakeChannel::create();
  TakeThreadState state;
  DeliveryTables tables;
};

TEST_F(Delivery, TypedTakeIsPastedIntoTheFocusedFieldAndReportedToTheOutcome) {
  deliver();

  EXPECT_TRUE(lines.has("online take: take=g5 result committed: runtime check-insertion"));
  ASSERT_EQ(runtime->seen.size(), 4u);
  const auto& ready = std::get<runtime_event::InsertReady>(runtime->seen[3].event);
  EXPECT_EQ(ready.effect, 13u);
  EXPECT_EQ(ready.conditions, InsertionConditions::make(true, true));
  EXPECT_EQ(runtime->seen[3].identity.entry_id, "entry-5");
  EXPECT_EQ(pill.shown, std::vector<std::string>{"g5 working Typing"});
  EXPECT_EQ(insertion.pending_entries, std::vector<std::string>{"entry-5: hello world"});
  ASSERT_TRUE(tables.pending_deliveries.contains(kTake));
  ASSERT_EQ(insertion.queued.size(), 1u);
  EXPECT_EQ(insertion.queued[0].first, kTake);

  clock->advance(150ms);
  run_paste_thread();
  const InsertionResult result = receive_typed_words();

  EXPECT_FALSE(result.refusal);
  EXPECT_TRUE(result.pasted.same_app);
  EXPECT_TRUE(result.pasted.target_check);
  EXPECT_EQ(field_text(), "Dear hello world");
  EXPECT_TRUE(lines.has("online take: take=g5 pasting into Notes"));
  EXPECT_EQ(insertion.background_ids, std::vector<std::string>{"entry-5"});
  ASSERT_EQ(insertion.pastes.size(), 1u);
  EXPECT_TRUE(insertion.pastes[0].not_this_pc);
  // The delivery outcome settled the take from the completion's step.
  EXPECT_TRUE(tables.pending_deliveries.empty());
  ASSERT_FALSE(history.calls.empty());
  EXPECT_EQ(history.calls.back().what, "save");
  EXPECT_EQ(history.calls.back().failure, "typed");
  EXPECT_EQ(pill.shown.back(), "g5 inserted");
  ASSERT_EQ(runtime->typed.size(), 1u);
  EXPECT_EQ(runtime->typed[0].text, "hello world");
  EXPECT_TRUE(lines.any_containing("latency: take=g5  stt 400  paste-posted 150"));
}

TEST_F(Delivery, WatchedTextAndPasteInstantReachTheSharedCells) {
  insertion.watch = true;
  insertion.suffix = ".";
  deliver();
  const auto cell = tables.pending_deliveries.at(kTake).text_cell;
  const auto posted = tables.pending_deliveries.at(kTake).posted_at;
  run_paste_thread();
  EXPECT_EQ(cell->get(), "hello world.");
  EXPECT_EQ(posted->get(), clock->monotonic_now());
  EXPECT_EQ(field_text(), "Dear hello world.");
}

struct RefusalCase {
  std::string name;
  std::string stop_at;
  std::optional<std::string> refusal;
  std::string place;
  std::string reason;
};

TEST_F(Delivery, RuntimeRefusalsAreRecordedAndTheTextKeptForReview) {
  const RefusalCase cases[] = {
      {"check", "check", std::nullopt, "the insertion check", "insertionRejected"},
      {"attempt", "attempt", std::nullopt, "the attempt", "insertionRejected"},
      {"newer", "dispatch", "newer_capture", "the dispatch check", "interruptedBeforeAttempt"},
      {"no target", "dispatch", "target_unavailable", "the dispatch check", "noFrontmostApplication"},
      {"other", "dispatch", "stale", "the dispatch check", "insertionRejected"},
      {"none", "dispatch", std::nullopt, "the dispatch check", "insertionRejected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runtime->stop_at = c.stop_at;
    runtime->refusal = c.refusal;
    history.calls.clear();
    pill.shown.clear();
    deliver();

    ASSERT_EQ(history.calls.size(), 1u);
    EXPECT_EQ(history.calls[0].what, "finish");
    EXPECT_EQ(history.calls[0].failure, c.reason);
    EXPECT_EQ(pill.shown, std::vector<std::string>{"g5 kept [hello world] \"not typed: " + c.reason + "\" entry-5"});
    EXPECT_TRUE(lines.has("online take: take=g5 not typed at " + c.place + ": runtime none" +
                          (c.refusal ? " (" + *c.refusal + ")" : "")));
    EXPECT_TRUE(insertion.queued.empty());
    EXPECT_TRUE(tables.pending_deliveries.empty());
  }
}

TEST_F(Delivery, RefusalOfAnotherAccountsTakeIsOnlyANotice) {
  signed_in = "acct-2";
  runtime->stop_at = "check";
  deliver();
  EXPECT_FALSE(std::get<runtime_event::InsertionChecked>(runtime->seen[1].event).account);
  EXPECT_EQ(pill.shown, std::vector<std::string>{"g5 notice \"Could not insert your text\""});
}

TEST_F(Delivery, RefusedTakeIsKeptInThePillsKeptDictation) {
  PublishedTakePill published;
  DeliveryServices with_pill{history, published, messages, messages, messages, receipts,
                             platform_.foreground, platform_.windows, *clock, [this] { return signed_in; }};
  TakeDeliveryServices real{with_pill, insertion, history, commands, services.paste_checks};
  runtime->stop_at = "attempt";
  deliver_take_text(state, tables, real, kTake, record(), settled(), kEndingWords, "keep me", std::nullopt);
  const auto kept = kept_dictation();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text, "keep me");
  EXPECT_EQ(kept->entry_id, "entry-5");
}

TEST_F(Delivery, CancelledOrOvertakenTakeIsNotTheNewestCapture) {
  for (bool cancelled : {true, false}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "overtaken");
    runtime->seen.clear();
    state.latest_take_id = cancelled ? kTake : kTake + 1;
    state.cancelled_takes = cancelled ? std::set<TakeId>{kTake} : std::set<TakeId>{};
    deliver();
    ASSERT_EQ(runtime->seen.size(), 4u);
    EXPECT_FALSE(std::get<runtime_event::InsertionChecked>(runtime->seen[1].event).newest_capture);
    EXPECT_FALSE(std::get<runtime_event::InsertReady>(runtime->seen[3].event).conditions.newest_capture());
  }
}

TEST_F(Delivery, TakesWithNothingToDeliverEndHere) {
  // No commit: no handshake at all.
  deliver_take_text(state, tables, services, kTake, record(), RuntimeStep{}, kEndingNothingHeard, "x", std::nullopt);
  EXPECT_TRUE(runtime->seen.empty());
  EXPECT_FALSE(lines.any_containing("result committed"));

  std::vector<std::string> ended;
  services.notify_take_ended = [&](TakeId take, TakeEnding ending) {
    ended.push_back(std::to_string(take) + "/" + std::to_string(ending));
  };
  // An empty text, and a commit whose flag byte is set, end after the commit line.
  deliver("");
  EXPECT_TRUE(lines.has("online take: take=g5 result committed: runtime check-insertion"));
  deliver_take_text(state, tables, services, 6, record(), settled(1), kEndingWords, "text", std::nullopt);
  EXPECT_EQ(ended, (std::vector<std::string>{"5/0", "6/0"}));

  // Ending 4 of a take finishing on this PC only plays cue 5; elsewhere it is told.
  state.this_pc_takes = {7};
  deliver_take_text(state, tables, services, 7, record(), RuntimeStep{}, kEndingFailedOnThisPc, {}, {});
  deliver_take_text(state, tables, services, 8, record(), RuntimeStep{}, kEndingFailedOnThisPc, {}, {});
  EXPECT_EQ(pill.shown, std::vector<std::string>{"g7 cue 5"});
  EXPECT_EQ(ended.back(), "8/4");
  EXPECT_TRUE(state.this_pc_takes.empty());
  EXPECT_EQ(std::count_if(history.calls.begin(), history.calls.end(), [](auto& c) { return c.what == "close"; }), 5);
  EXPECT_TRUE(insertion.queued.empty());
}

TEST_F(Delivery, PasswordFieldTakeKeepsNothing) {
  insertion.password_field = true;
  deliver("command open");  // never run as a command
  EXPECT_TRUE(commands.ran.empty());
  EXPECT_TRUE(insertion.pending_entries.empty());
  run_paste_thread();
  const auto result = receive_typed_words();
  EXPECT_FALSE(result.pasted.target_check);
  EXPECT_TRUE(lines.has("online take: take=g5 pasting into Notes, a password field: nothing is kept"));
  EXPECT_TRUE(insertion.background_ids.empty());
  EXPECT_EQ(history.calls.back().failure, "nothing kept");

  runtime->stop_at = "check";
  history.calls.clear();
  deliver();
  ASSERT_EQ(history.calls.size(), 1u);
  EXPECT_EQ(history.calls[0].what, "discard");
}

TEST_F(Delivery, VoiceCommandRunsInsteadOfTyping) {
  deliver("command open");
  EXPECT_EQ(commands.ran, std::vector<std::string>{"open in Notes"});
  EXPECT_TRUE(lines.has("online take: take=g5 ran as a command: nothing typed"));
  EXPECT_EQ(pill.shown, (std::vector<std::string>{"g5 pet", "g5 notice \"Done\" \"Opened\""}));
  ASSERT_EQ(history.calls.size(), 1u);
  EXPECT_EQ(history.calls[0].failure, std::nullopt);
  EXPECT_TRUE(insertion.queued.empty());
}

TEST_F(Delivery, FailedCommandsAreTypedAndOnlyTheEightNewestNotesKept) {
  for (TakeId take = 1; take <= 9; ++take) {
    state.latest_take_id = take;
    deliver("command break " + std::to_string(take), take);
  }
  EXPECT_TRUE(lines.has("online take: take=g9 command failed: typing the take instead"));
  EXPECT_EQ(insertion.queued.size(), 9u);
  ASSERT_EQ(tables.command_notes.size(), 8u);
  EXPECT_EQ(tables.command_notes.begin()->first, 2u);
  EXPECT_EQ(tables.command_notes.at(9), "could not break 9");
}

TEST_F(Delivery, SecondDeliveryOfATakeReplacesItsPendingEntry) {
  deliver("first");
  deliver("second");
  ASSERT_EQ(tables.pending_deliveries.size(), 1u);
  EXPECT_EQ(tables.pending_deliveries.at(kTake).text, "second");
}

// The paste job on its own, with the target the paste thread found.
class PasteJobTest : public Delivery {
 protected:
  PasteJob job() {
    PasteJob j;
    j.conditions = InsertionConditions::make(true, true);
    j.text = "hi";
    j.entry_id = "entry-5";
    j.account = "acct-1";
    j.app_label = "Notes";
    j.take = kTake;
    j.not_this_pc = true;
    j.entry_byte = 1;
    return j;
  }
  InsertionResult run(PasteJob j) { return run_paste_job(j, insertion.found_target(), insertion, services.paste_checks); }
};

TEST_F(PasteJobTest, RefreshedConditionsRefuseAtPasteTime) {
  struct Case {
    std::string name;
    TakeId latest;
    TakeId cancelled;
    std::optional<std::string> user;
    bool identity_missing;
    bool this_pc;
    std::string outcome;
    std::string line;
  };
  const Case cases[] = {
      {"overtaken", 6, 0, "acct-1", false, false, "interruptedBeforeAttempt", "newer_capture (Notes)"},
      {"cancelled", 5, 5, "acct-1", false, false, "interruptedBeforeAttempt", "newer_capture (Notes)"},
      {"signed out", 5, 0, std::nullopt, false, false, "insertionRejected", "online_routing_changed (Notes)"},
      {"other user", 5, 0, "acct-2", false, false, "insertionRejected", "online_routing_changed (Notes)"},
      {"no identity", 5, 0, "acct-1", true, false, "insertionRejected", "online_routing_changed (Notes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    latest = c.latest;
    highest_cancelled = c.cancelled;
    signed_in = c.user;
    identity_missing = c.identity_missing;
    auto j = job();
    j.this_pc = c.this_pc;
    const auto result = run(j);
    EXPECT_EQ(result.refusal, c.outcome);
    EXPECT_TRUE(lines.has("online take: take=g5 paste stopped: " + c.line));
  }
  EXPECT_EQ(field_text(), "Dear ");

  // A take decoded on this PC needs no signed-in account.
  signed_in.reset();
  latest = kTake;
  highest_cancelled = 0;
  identity_missing = false;
  auto j = job();
  j.this_pc = true;
  EXPECT_FALSE(run(j).refusal);
  EXPECT_EQ(field_text(), "Dear hi");
}

TEST_F(PasteJobTest, ElevatedTargetIsNotWritable) {
  desktop.scripted_windows().add_process({.id = 50, .image_path = "C:\\Tools\\Admin.exe", .integrity = os::kHighIntegrity});
  const auto admin = desktop.scripted_windows().add_window({.title = "Admin", .process_id = 50});
  desktop.scripted_windows().activate(admin);
  const auto result = run(job());
  EXPECT_EQ(result.refusal, "targetNotWritable");
  EXPECT_TRUE(lines.has("online take: take=g5 paste stopped: runs as administrator (Admin.exe)"));
  EXPECT_TRUE(insertion.pastes.empty());
  const auto report = typed_words_report(kTake, result);
  EXPECT_EQ(report.verdict, TypedVerdict::Failed);
  EXPECT_EQ(report.reason, "targetNotWritable");
}

TEST_F(PasteJobTest, NoFocusedWindow) {
  auto j = job();
  // The runtime finds no reason; without a target the job still cannot paste.
  PasteChecks lenient = services.paste_checks;
  lenient.dispatch_refusal_reason = [](const InsertionConditions&) { return std::nullopt; };
  EXPECT_EQ(run_paste_job(j, std::nullopt, insertion, lenient).refusal, "noFrontmostApplication");
  EXPECT_FALSE(lines.any_containing("paste stopped"));

  EXPECT_EQ(run_paste_job(j, std::nullopt, insertion, services.paste_checks).refusal, "noFrontmostApplication");
  EXPECT_TRUE(lines.has("online take: take=g5 paste stopped: target_unavailable (no app has the cursor)"));

  EXPECT_EQ(target_or_no_focused_app(std::nullopt).error().code, "noFocusedApp");
  const auto target = target_or_no_focused_app(WindowTarget{"code.exe", "C:\\VS\\code.exe", 9});
  ASSERT_TRUE(target);
  EXPECT_EQ(target->image_name, "code.exe");
  EXPECT_FALSE(target->display_name);
  EXPECT_EQ(target->window, 9u);
}

TEST_F(PasteJobTest, ForegroundAppChangedSinceTheTakeStarted) {
  const auto other = desktop.open_app_with_field(60, "C:\\Apps\\Mail.exe", "Mail", os::ElementSpec{.text_field = true});
  const auto result = run(job());
  ASSERT_FALSE(result.refusal);
  // Typed where the cursor is now, but not into the app the take was spoken for.
  EXPECT_FALSE(result.pasted.same_app);
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(other.field), "hi");
  EXPECT_EQ(field_text(), "Dear ");
  EXPECT_TRUE(lines.has("online take: take=g5 pasting into Mail.exe"));
}

TEST_F(PasteJobTest, SameAppIgnoresAsciiCaseAndNeedsACleanPasteAndTheEntryByte) {
  desktop.open_app_with_field(70, "C:\\VS\\Code.exe", "Code", os::ElementSpec{.text_field = true});
  auto j = job();
  j.app_label = "code.exe";
  EXPECT_TRUE(run(j).pasted.same_app);
  j.entry_byte = 0;
  EXPECT_FALSE(run(j).pasted.same_app);
  j = job();
  j.app_label.reset();
  EXPECT_FALSE(run(j).pasted.same_app);
}

TEST_F(PasteJobTest, TerminalHostIsToldToThePaste) {
  desktop.open_app_with_field(80, "C:\\WT\\windowsterminal.exe", "Terminal", os::ElementSpec{.text_field = true});
  (void)run(job());
  ASSERT_EQ(insertion.pastes.size(), 1u);
  EXPECT_TRUE(insertion.pastes[0].terminal);
}

TEST(TakeCallbacks, PostOnceAndDropWhenTheTakeThreadIsGone) {
  auto channel = TakeChannel::create();
  os::ManualClock clock;
  auto notify = make_target_check_notifier(channel.sender, 3);
  auto complete = make_paste_completion(channel.sender, 3);
  notify(1, 2);
  notify(3, 4);  // the sender went with the first call
  complete(InsertionResult{"noFrontmostApplication", {}});

  auto first = channel.receiver.receive(clock, clock.monotonic_now());
  auto* check = std::get_if<step::TargetCheck>(&std::get<TakeStep>(first));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->take_id, 3u);
  EXPECT_EQ(check->check->first, 1u);
  EXPECT_EQ(check->check->second, 2u);
  auto second = channel.receiver.receive(clock, clock.monotonic_now());
  auto* typed = std::get_if<step::TypedWords>(&std::get<TakeStep>(second));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->result->refusal, "noFrontmostApplication");
  EXPECT_TRUE(std::holds_alternative<TimedOut>(channel.receiver.receive(clock, clock.monotonic_now())));

  // With the receiver gone the step is dropped.
  auto gone = TakeChannel::create();
  auto late = make_paste_completion(gone.sender, 4);
  { auto receiver = std::move(gone.receiver); }
  late(InsertionResult{});
}

TEST(TakeHandshakeValues, SummaryAndOutcomes) {
  RuntimeStep step{{{Kind::record_insertion_attempt, 1, 0}, {Kind::insert, 2, 0}}, true, "stale"};
  EXPECT_EQ(runtime_effect_summary(step), "record-insertion-attempt+insert");
  EXPECT_EQ(runtime_effect_summary(RuntimeStep{}), "none");
  EXPECT_EQ(runtime_steps_text(runtime_answer(step).steps), "record-insertion-attempt+insert");
  EXPECT_EQ(runtime_answer(step).detail, "stale");
  EXPECT_EQ(find_effect(step, Kind::insert)->id, 2u);
  EXPECT_FALSE(find_effect(step, Kind::dispatch));
  EXPECT_EQ(InsertionConditions::make(true, false).bytes,
            (std::array<std::uint8_t, 11>{1, 0, 0, 1, 1, 0, 0, 1, 1, 255, 255}));
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
