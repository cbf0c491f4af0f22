// The delivery outcome against recording fakes of the areas it tells, the scripted desktop for
// the application in front, a manual clock and the real receipt registry type.

#include "hub/dictation/take/delivery/delivery_outcome.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::take {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view kAdmin = "This app runs as administrator, and Windows doesn't let Zuvo type there.";

struct HistoryCall {
  std::string entry;
  std::optional<DeliveryState> state;  // none: nothing kept
};

class RecordingHistory final : public TakeHistoryStore {
 public:
  void save_take_history(HistorySave save, const DeliveryState& state) override {
    calls.push_back({save.entry_id, state});
  }
  void save_take_history_nothing_kept(HistorySave save) override { calls.push_back({save.entry_id, std::nullopt}); }
  std::vector<HistoryCall> calls;
};

// Everything shown or played, in order, as short texts.
class RecordingPill final : public TakePill {
 public:
  void post(TakeId take, PillState message) override {
    const json v = pill_state_value(message);
    std::string line = "post g" + std::to_string(take) + " " + v["kind"].get<std::string>();
    if (v["kind"] == "notice") {
      line += " " + v["icon"].get<std::string>() + " \"" + v["title"].get<std::string>() + "\"";
      if (v.contains("detail") && v["detail"].is_string()) line += " \"" + v["detail"].get<std::string>() + "\"";
      line += v["problem"].get<bool>() ? " flag" : " noflag";
    }
    shown.push_back(line);
  }
  void offer_copy(TakeId take, std::string text, std::string message, std::string second) override {
    shown.push_back("offer g" + std::to_string(take) + " [" + text + "] \"" + message + "\" [" + second + "]");
  }
  void sound_cue(TakeId take, std::uint8_t event) override {
    shown.push_back("cue g" + std::to_string(take) + " " + std::to_string(event));
  }
  void pet_success(TakeId take) override { shown.push_back("pet g" + std::to_string(take)); }
  std::vector<std::string> shown;
};

class RecordingInsertion final : public TextInsertion, public FieldEditLearning {
 public:
  std::string not_inserted_message(std::string_view reason) override { return "sentence for " + std::string(reason); }
  void record_last_insertion(os::WindowId window, std::string text) override {
    calls.push_back("last " + std::to_string(window) + " " + text);
  }
  void drop_clear_record() override { calls.push_back("drop clear"); }
  void learn_from_field_edits_start(std::string typed, std::optional<std::string> heard, os::WindowId window) override {
    calls.push_back("learn " + typed + " / " + heard.value_or("-") + " " + std::to_string(window));
  }
  std::vector<std::string> calls;
};

// Given once until the cloud reports ready.
class OnceHints final : public OneTimeHints {
 public:
  std::optional<std::string> one_time_hint(std::string_view key) override {
    if (key != kLocalFallbackHint || given) return std::nullopt;
    given = true;
    return "Cloud isn't ready. Using this PC.";
  }
  void online_ready() { given = false; }
  bool given = false;
};

class ScriptedRuntime final : public TakeInsertionRuntime {
 public:
  RuntimeAnswer apply_insertion(const InsertionEvent& event) override {
    events.push_back(event);
    return answer;
  }
  RuntimeAnswer answer;
  std::vector<InsertionEvent> events;
};

class DeliveryOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop.scripted_windows().add_process(
        {.id = 40, .image_path = "C:\\Apps\\Notes.exe", .display_name = "Notes Deluxe"});
    notes = desktop.scripted_windows().add_window({.title = "Notes", .process_id = 40});
    desktop.scripted_windows().activate(notes);
  }

  std::vector<std::string> log() { return lines_.lines(); }
  bool logged(const std::string& line) { return lines_.has(line); }

  // A pending delivery of "hello world" by the signed-in account, sent 100 ms after its
  // reference instant and typed 250 ms after it.
  PendingDelivery& deliver(TakeId take) {
    auto& d = tables.pending_deliveries[take];
    d.text = "hello world";
    d.second_text = "entry-" + std::to_string(take);
    d.account = "acct-1";
    d.history = HistorySave{"h" + std::to_string(take)};
    d.reference = clock.monotonic_now() - 250ms;
    d.posted_at = std::make_shared<SharedCell<os::SteadyTime>>();
    d.posted_at->set(*d.reference + 100ms);
    set_mark(d.marks, TakeStage::key_up, 0);
    tables.awaiting_delivery.insert(take);
    return d;
  }
  TypedWordsReport report(TakeId take, TypedVerdict verdict, std::optional<std::string> reason = std::nullopt,
                          bool check_follows = false) {
    return TypedWordsReport{take, verdict, std::move(reason), DeliveryTarget{"C:\\Apps\\Notes.exe", std::nullopt, notes},
                            check_follows};
  }
  std::vector<DeliveryReceipt> wait_receipt(TakeId take) {
    receipts.wait_for(take, [this](const DeliveryReceipt& r) { heard.push_back(r); });
    return heard;
  }

  os::ScriptedDesktop desktop;
  os::Desktop platform_ = desktop.platform();
  os::ManualClock clock;
  os::WindowId notes = os::kNoWindow;
  RecordingHistory history;
  RecordingPill pill;
  RecordingInsertion insertion;
  OnceHints hints;
  DeliveryReceipts receipts;
  std::optional<std::string> account = "acct-1";
  DeliveryServices services{history, pill,  insertion, insertion, hints, receipts, platform_.foreground,
                            platform_.windows, clock, [this] { return account; }};
  DeliveryTables tables;
  std::vector<DeliveryReceipt> heard;

 private:
  platform::StageLines lines_;
};

TEST_F(DeliveryOutcome, PostedTakeIsTypedEverywhere) {
  auto runtime = std::make_shared<ScriptedRuntime>();
  auto& d = deliver(12);
  d.runtime = runtime;
  d.heard_text = "hello word";
  d.text_cell = std::make_shared<SharedCell<std::string>>();
  d.text_cell->set("Hello world.");
  tables.current_take = 12;
  wait_receipt(12);

  ASSERT_TRUE(handle_typed_words(tables, services, report(12, TypedVerdict::Posted)));

  ASSERT_EQ(history.calls.size(), 1u);
  EXPECT_EQ(history.calls[0].entry, "h12");
  EXPECT_EQ(history.calls[0].state, DeliveryState::typed());
  EXPECT_EQ(pill.shown, (std::vector<std::string>{"cue g12 3", "post g12 inserted"}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].status, "posted");
  EXPECT_EQ(heard[0].app, "Notes Deluxe");
  EXPECT_EQ(heard[0].text, "Hello world.");
  EXPECT_EQ(insertion.calls, (std::vector<std::string>{"learn Hello world. / hello word " + std::to_string(notes),
                                                       "last " + std::to_string(notes) + " Hello world."}));
  EXPECT_TRUE(logged("latency: take=g12  key-up 0  paste-posted 100  inject 150  total 250"));
  EXPECT_TRUE(logged("online take: take=g12 inserted: Posted, runtime none"));
  ASSERT_EQ(runtime->events.size(), 1u);
  EXPECT_EQ(runtime->events[0].text, "Hello world.");
  EXPECT_TRUE(tables.awaiting_delivery.empty());
  EXPECT_TRUE(tables.pending_deliveries.empty());
  EXPECT_TRUE(tables.pending_checks.empty());
}

TEST_F(DeliveryOutcome, EachVerdictWithoutACheck) {
  struct Case {
    const char* name;
    TypedVerdict verdict;
    std::optional<std::string> reason;
    std::optional<std::string> signed_in;
    DeliveryState state;
    std::vector<std::string> shown;
    const char* receipt;
  };
  const Case cases[] = {
      {"ambiguous", TypedVerdict::Ambiguous, std::nullopt, "acct-1", DeliveryState::uncertain(),
       {"cue g1 5", "post g1 notice warning \"Typed, but check it\" \"Part of it may be missing.\" flag"},
       "uncertain"},
      {"failed, signed in: copy offer", TypedVerdict::Failed, "targetPrivacyUnconfirmed", "acct-1",
       DeliveryState::not_inserted("targetPrivacyUnconfirmed"),
       {"cue g1 5", "offer g1 [hello world] \"sentence for targetPrivacyUnconfirmed\" [entry-1]"},
       "failed"},
      {"failed without a reason", TypedVerdict::Failed, std::nullopt, "acct-1",
       DeliveryState::not_inserted("insertionRejected"),
       {"cue g1 5", "offer g1 [hello world] \"sentence for insertionRejected\" [entry-1]"},
       "failed"},
      {"failed as administrator, signed in", TypedVerdict::Failed, "targetNotWritable", "acct-1",
       DeliveryState::not_inserted("targetNotWritable"),
       {"cue g1 5", "offer g1 [hello world] \"" + std::string(kAdmin) + "\" [entry-1]"},
       "failed"},
      {"failed as administrator, another account", TypedVerdict::Failed, "targetNotWritable", "acct-2",
       DeliveryState::not_inserted("targetNotWritable"),
       {"cue g1 5", "post g1 notice warning \"Could not insert your text\" \"" + std::string(kAdmin) + "\" flag"},
       "failed"},
      {"failed, nobody signed in", TypedVerdict::Failed, "insertionRejected", std::nullopt,
       DeliveryState::not_inserted("insertionRejected"),
       {"cue g1 5", "post g1 notice warning \"Could not insert your text\" flag"},
       "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    history.calls.clear();
    pill.shown.clear();
    heard.clear();
    account = c.signed_in;
    deliver(1);
    wait_receipt(1);
    ASSERT_TRUE(handle_typed_words(tables, services, report(1, c.verdict, c.reason)));
    ASSERT_EQ(history.calls.size(), 1u);
    EXPECT_EQ(history.calls[0].state, c.state);
    EXPECT_EQ(pill.shown, c.shown);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].status, c.receipt);
    EXPECT_TRUE(logged("online take: take=g1 inserted: " + std::string(typed_verdict_name(c.verdict)) +
                       ", runtime none"));
  }
}

TEST_F(DeliveryOutcome, PostedWithCheckWaitsThenFieldRefusesWithClipboardKept) {
  deliver(12);
  tables.current_take = 12;
  wait_receipt(12);
  ASSERT_TRUE(handle_typed_words(tables, services, report(12, TypedVerdict::Posted, std::nullopt, true)));
  EXPECT_TRUE(history.calls.empty());
  EXPECT_TRUE(pill.shown.empty());
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(tables.pending_checks.contains(12));
  EXPECT_TRUE(logged("online take: take=g12 inserted: Posted, runtime none"));

  handle_insertion_check(tables, services, 12, 3, true);
  ASSERT_EQ(history.calls.size(), 1u);
  EXPECT_EQ(history.calls[0].state, DeliveryState::not_inserted("insertionRejected"));
  EXPECT_TRUE(logged("online take: take=g12 not inserted (the field did not take the words): copied for Ctrl+V"));
  EXPECT_EQ(pill.shown,
            (std::vector<std::string>{
                "cue g12 5",
                "post g12 notice warning \"Text not inserted\" \"Copied to clipboard. Press Ctrl+V to paste.\" flag"}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].status, "uncertain");
  EXPECT_EQ(heard[0].app, "Notes Deluxe");
  EXPECT_EQ(heard[0].text, "hello world");

  handle_insertion_check(tables, services, 12, 0, false);  // no pending check left: ignored
  EXPECT_EQ(history.calls.size(), 1u);
}

TEST_F(DeliveryOutcome, InsertionCheckVerdicts) {
  struct Case {
    const char* name;
    CheckVerdict verdict;
    bool clipboard_kept;
    bool current;
    std::optional<std::string> signed_in;
    DeliveryState state;
    const char* receipt;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"arrived, current take", 0, false, true, "acct-1", DeliveryState::typed(), "verified",
       {"cue g5 3", "post g5 inserted"}},
      {"arrived late, another take is current", 2, false, false, "acct-1", DeliveryState::typed(), "verified",
       {"post g5 inserted"}},
      {"never read, copy offered", 1, false, true, "acct-1", DeliveryState::not_inserted("insertionRejected"),
       "uncertain", {"cue g5 5", "offer g5 [hello world] \"The app didn\u2019t take the text.\" [entry-5]"}},
      {"refused for another account", 3, false, false, "acct-2", DeliveryState::not_inserted("insertionRejected"),
       "uncertain", {"post g5 notice warning \"Could not insert your text\" flag"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    history.calls.clear();
    pill.shown.clear();
    heard.clear();
    deliver(5);
    wait_receipt(5);
    tables.current_take = c.current ? std::optional<TakeId>(5) : std::optional<TakeId>(6);
    account = "acct-1";
    ASSERT_TRUE(handle_typed_words(tables, services, report(5, TypedVerdict::Posted, std::nullopt, true)));
    account = c.signed_in;
    handle_insertion_check(tables, services, 5, c.verdict, c.clipboard_kept);
    ASSERT_EQ(history.calls.size(), 1u);
    EXPECT_EQ(history.calls[0].state, c.state);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].status, c.receipt);
    EXPECT_EQ(pill.shown, c.shown);
  }
}

TEST_F(DeliveryOutcome, AtMostEightTakesWaitForTheirCheck) {
  for (TakeId take = 1; take <= 9; ++take) {
    deliver(take);
    ASSERT_TRUE(handle_typed_words(tables, services, report(take, TypedVerdict::Posted, std::nullopt, true)));
  }
  EXPECT_EQ(tables.pending_checks.size(), 8u);
  EXPECT_FALSE(tables.pending_checks.contains(1));
  ASSERT_EQ(history.calls.size(), 1u);
  EXPECT_EQ(history.calls[0].entry, "h1");
  EXPECT_EQ(history.calls[0].state, DeliveryState::uncertain());
  EXPECT_TRUE(pill.shown.empty());  // its message is dropped
}

TEST_F(DeliveryOutcome, EvictedTakeStillGetsItsReceipt) {
  deliver(1);
  wait_receipt(1);
  ASSERT_TRUE(handle_typed_words(tables, services, report(1, TypedVerdict::Posted, std::nullopt, true)));
  for (TakeId take = 2; take <= 9; ++take) {
    deliver(take);
    ASSERT_TRUE(handle_typed_words(tables, services, report(take, TypedVerdict::Posted, std::nullopt, true)));
  }
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].status, "uncertain");
}

TEST_F(DeliveryOutcome, ReceiptNamesTheApplication) {
  auto& script = desktop.scripted_windows();
  struct Case {
    const char* name;
    std::optional<DeliveryTarget> target;
    TypedVerdict verdict;
    bool admin_in_front;
    const char* app;
  };
  const Case cases[] = {
      {"no version-block name", DeliveryTarget{"C:\\Apps\\Editor.exe", std::nullopt, 1}, TypedVerdict::Posted, false,
       "Editor"},
      {"no extension", DeliveryTarget{"C:\\Apps\\tool", std::nullopt, 1}, TypedVerdict::Posted, false, "tool"},
      {"second path preferred", DeliveryTarget{"C:\\x\\first.exe", "C:\\Apps\\Notes.exe", 1}, TypedVerdict::Posted,
       false, "Notes Deluxe"},
      {"failed, admin window in front", std::nullopt, TypedVerdict::Failed, true, "an admin window"},
      {"failed, ordinary window in front", std::nullopt, TypedVerdict::Failed, false, ""},
      {"ambiguous, admin window in front", std::nullopt, TypedVerdict::Ambiguous, true, ""},
  };
  script.add_process({.id = 41, .image_path = "C:\\Admin\\Tool.exe", .integrity = os::kHighIntegrity});
  const auto admin = script.add_window({.title = "Admin", .process_id = 41});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    script.activate(c.admin_in_front ? admin : notes);
    deliver(3);
    wait_receipt(3);
    auto r = report(3, c.verdict);
    r.target = c.target;
    ASSERT_TRUE(handle_typed_words(tables, services, r));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].app, c.app);
  }
}

TEST_F(DeliveryOutcome, OfflineHintOnceUntilTheCloudIsReady) {
  for (TakeId take : {20, 21, 22}) {
    deliver(take);
    tables.local_fallback.insert(take);
    if (take == 22) hints.online_ready();
    ASSERT_TRUE(handle_typed_words(tables, services, report(take, TypedVerdict::Posted)));
  }
  EXPECT_EQ(pill.shown,
            (std::vector<std::string>{
                "cue g20 3", "pet g20", "post g20 notice offline \"Cloud isn't ready. Using this PC.\" noflag",
                "cue g21 3", "post g21 inserted",
                "cue g22 3", "pet g22", "post g22 notice offline \"Cloud isn't ready. Using this PC.\" noflag"}));
  EXPECT_TRUE(tables.local_fallback.empty());
}

TEST_F(DeliveryOutcome, CommandNoteShownForAPostedTake) {
  deliver(30);
  tables.command_notes[30] = "Opened Settings";
  deliver(31);
  tables.command_notes[31] = std::nullopt;
  ASSERT_TRUE(handle_typed_words(tables, services, report(30, TypedVerdict::Posted)));
  ASSERT_TRUE(handle_typed_words(tables, services, report(31, TypedVerdict::Posted)));
  EXPECT_EQ(pill.shown, (std::vector<std::string>{"cue g30 3", "post g30 notice info \"Command\" \"Opened Settings\" flag",
                                                  "cue g31 3", "post g31 inserted"}));
  EXPECT_TRUE(tables.command_notes.empty());
}

TEST_F(DeliveryOutcome, PasswordFieldKeepsNothing) {
  for (bool check_follows : {false, true}) {
    SCOPED_TRACE(check_follows);
    history.calls.clear();
    insertion.calls.clear();
    deliver(40).password_field = true;
    ASSERT_TRUE(handle_typed_words(tables, services, report(40, TypedVerdict::Posted, std::nullopt, check_follows)));
    ASSERT_EQ(history.calls.size(), 1u);
    EXPECT_EQ(history.calls[0].state, std::nullopt);
    EXPECT_EQ(insertion.calls, (std::vector<std::string>{"drop clear"}));
    // The later check of a password take writes no second history entry.
    handle_insertion_check(tables, services, 40, 0, false);
    EXPECT_EQ(history.calls.size(), 1u);
  }
  // A failed password take is never offered for copying.
  pill.shown.clear();
  deliver(41).password_field = true;
  ASSERT_TRUE(handle_typed_words(tables, services, report(41, TypedVerdict::Failed, "insertionRejected")));
  EXPECT_EQ(pill.shown,
            (std::vector<std::string>{"cue g41 5", "post g41 notice warning \"Could not insert your text\" flag"}));
}

TEST_F(DeliveryOutcome, RuntimeStepsAreLogged) {
  auto runtime = std::make_shared<ScriptedRuntime>();
  runtime->answer = RuntimeAnswer{{"insert done", "check-insertion pending"}, "waiting"};
  deliver(50).runtime = runtime;
  ASSERT_TRUE(handle_typed_words(tables, services, report(50, TypedVerdict::Ambiguous)));
  EXPECT_TRUE(logged("online take: take=g50 inserted: Ambiguous, runtime insert done, check-insertion pending (waiting)"));
  ASSERT_EQ(runtime->events.size(), 1u);
  EXPECT_EQ(runtime->events[0].verdict, TypedVerdict::Ambiguous);
  EXPECT_EQ(runtime->events[0].second_text, "entry-50");
}

TEST_F(DeliveryOutcome, ReportsWithoutPendingDeliveryAndBrokenInvariant) {
  ASSERT_TRUE(handle_typed_words(tables, services, report(60, TypedVerdict::Posted)));
  EXPECT_TRUE(pill.shown.empty());
  EXPECT_TRUE(log().empty());

  deliver(61).history.reset();
  const auto status = handle_typed_words(tables, services, report(61, TypedVerdict::Posted, std::nullopt, true));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().code, "broken_invariant");
  EXPECT_EQ(status.error().message, "posted receipt retains its History save");
  EXPECT_TRUE(tables.pending_checks.empty());
  EXPECT_TRUE(tables.awaiting_delivery.empty());
}

TEST_F(DeliveryOutcome, NotTyped) {
  NotTyped n{.take = 70,
             .account = "acct-1",
             .text = "hello",
             .second_text = "entry-70",
             .place = "the dispatch check",
             .runtime = RuntimeAnswer{{}, "no window"},
             .reason = "targetPrivacyUnconfirmed"};
  handle_not_typed(services, n);
  EXPECT_TRUE(logged("online take: take=g70 not typed at the dispatch check: runtime none (no window)"));
  n.password_field = true;
  handle_not_typed(services, n);
  n.password_field = false;
  account = "acct-2";
  handle_not_typed(services, n);
  EXPECT_EQ(pill.shown, (std::vector<std::string>{
                            "offer g70 [hello] \"sentence for targetPrivacyUnconfirmed\" [entry-70]",
                            "post g70 notice warning \"Could not insert your text\" flag",
                            "post g70 notice warning \"Could not insert your text\" flag"}));
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
