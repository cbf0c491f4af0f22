#include "hub/dictation/insertion/paste.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/named_thread.h"
#include "base/utf.h"
#include "hub/dictation/insertion/context.h"
#include "hub/dictation/insertion/insertion_test_support.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using namespace std::chrono_literals;
using testing::Awaited;

struct Landing {
  std::uint8_t delivery = 0;
  std::uint8_t copied = 0;
  friend bool operator==(const Landing&, const Landing&) = default;
};

class PasteRoad : public ::testing::Test {
 protected:
  PasteRoad() {
    app = desk.open_app_with_field(
        42, "C:\\Apps\\chat.exe", "Chat",
        os::ElementSpec{.control_type = os::control_type::kEdit, .name = "Message", .text_field = true, .text = "Hi"});
  }

  // What a take does: capture the field while the user speaks, then queue its text.
  void start_take(std::uint64_t take) {
    start_context_capture(services, take);
    std::lock_guard lock(services.field_snapshot.mutex);
    ASSERT_TRUE(services.field_snapshot.value && services.field_snapshot.value->watcher);
    ASSERT_TRUE(services.field_snapshot.value->watcher->wait_captured(5s));
  }

  PasteOutcome paste(std::uint64_t take, std::string text, std::uint8_t plan_flag = 0, bool with_callback = true) {
    Awaited<PasteOutcome> outcome;
    service.submit_paste_request(
        take,
        [&, text, plan_flag, with_callback](const std::optional<PasteTarget>& target) -> std::expected<PastePlan, std::string> {
          seen_target = target;
          PastePlan plan{.text = text, .plan_flag = plan_flag};
          if (with_callback) {
            plan.landing_callback = LandingCallback{
                .call = [this](std::uint8_t delivery, std::uint8_t copied) { landing.set({delivery, copied}); },
                .delivery = 0,
                .second = 0};
          }
          return plan;
        },
        [&](const PasteOutcome& o) { outcome.set(o); });
    auto result = outcome.wait();
    EXPECT_TRUE(result);
    return result.value_or(PasteOutcome{});
  }

  std::string field_text() { return desk.scripted_ui_automation().field_text(app.field).value_or("<none>"); }

  testing::StageLines log;
  os::ScriptedDesktop desk;
  os::ScriptedDesktop::App app;
  InsertionServices services{desk.platform()};
  PasteService service{services};
  std::optional<PasteTarget> seen_target;
  Awaited<Landing> landing;
};

TEST_F(PasteRoad, UserClipboardIsSavedAndPutBackExactly) {
  auto& clipboard = desk.scripted_clipboard();
  const auto html = clipboard.register_format("HTML Format");
  const auto rtf = clipboard.register_format("Rich Text Format");
  const std::vector<std::pair<os::ClipboardFormat, os::ClipboardBytes>> user = {
      {os::clipboard_format::kUnicodeText, os::unicode_text_bytes(u"copied by the user")},
      {html, {'<', 'b', '>', 'x'}},
      {rtf, {'{', '\\', 'r', 't', 'f', '}'}},
  };
  ASSERT_TRUE(clipboard.copy(user));

  start_take(1);
  const PasteOutcome outcome = paste(1, " hello there");
  EXPECT_EQ(outcome.keys, kKeysAll);
  EXPECT_TRUE(outcome.restore_pending);
  EXPECT_EQ(outcome.target, (PasteTarget{"chat.exe", "C:\\Apps\\chat.exe", app.window}));
  EXPECT_EQ(field_text(), "Hi hello there");

  EXPECT_EQ(landing.wait(), (Landing{2, 0}));  // verified in the field
  EXPECT_NE(log.wait_for("take=g1 clipboard: InField, copied=false, Restored, after"), "");
  EXPECT_NE(log.wait_for("take=g1 pasted (4 of 4 keys sent, ctrl+v, read receipt) original=Backup"), "");

  std::vector<os::ClipboardFormat> restored_order;
  for (const auto& [format, bytes] : user) {
    EXPECT_EQ(clipboard.peek(format), bytes) << format;
  }
  const auto formats = clipboard.peek_formats();
  ASSERT_GE(formats.size(), 3u);
  EXPECT_EQ(std::vector(formats.begin(), formats.begin() + 3),
            (std::vector<os::ClipboardFormat>{os::clipboard_format::kUnicodeText, html, rtf}));
  // The restored content is the user's again, not a temporary payload.
  EXPECT_FALSE(clipboard.peek(clipboard.register_format("Zuvo.Dictation.Transaction")));
}

TEST_F(PasteRoad, PasteThatDidNotLandLeavesTheTextAsAKeptCopy) {
  desk.scripted_ui_automation().set_tree(
      app.window, os::ElementSpec{.control_type = os::control_type::kWindow,
                                  .children = {os::ElementSpec{.control_type = os::control_type::kEdit,
                                                               .read_only = true,
                                                               .text_field = true,
                                                               .text = "fixed"}}});
  const auto field = *desk.scripted_ui_automation().focused_element();
  ASSERT_TRUE(desk.scripted_ui_automation().focus(
      desk.scripted_ui_automation().children(*desk.scripted_ui_automation().element_from_window(app.window)).front()));
  (void)field;
  desk.scripted_clipboard().copy_text("user text");

  start_take(2);
  const PasteOutcome outcome = paste(2, "lost words", 1);
  EXPECT_EQ(outcome.keys, kKeysAll);
  EXPECT_EQ(landing.wait(), (Landing{3, 1}));  // Missed, and left on the clipboard
  EXPECT_NE(log.wait_for("take=g2 clipboard: Missed, copied=true, Restored"), "");
  EXPECT_EQ(desk.scripted_clipboard().read_text_as_app(), u"lost words");
  // Return only follows a confirmed landing.
  EXPECT_NE(log.wait_for("take=g2 return not pressed: the field did not take the words"), "");
}

TEST_F(PasteRoad, ReturnIsPressedOnlyAfterTheLandingIsConfirmed) {
  start_take(3);
  const PasteOutcome outcome = paste(3, " send this", 1);
  EXPECT_EQ(outcome.plan_flag, 1);
  EXPECT_NE(log.wait_for("take=g3 return pressed after landing resolved"), "");
  EXPECT_EQ(desk.scripted_ui_automation().submit_count(app.field), 1);
  EXPECT_EQ(field_text(), "Hi send this");
  // Return forgets the last insertion: the text was sent away.
  std::lock_guard lock(services.last.mutex);
  EXPECT_FALSE(services.last.value);
}

TEST_F(PasteRoad, UnreadPasteWithoutCallbackStillGivesTheUserContentBack) {
  // Something swallows the V of the chord: the application never reads the clipboard.
  auto swallow = desk.platform().keyboard.install_key_hook([](const os::KeyEdge& edge) { return edge.vk == os::vk::kV; });
  ASSERT_TRUE(swallow);
  desk.scripted_clipboard().copy_text("mine");
  start_take(4);
  paste(4, "nobody reads this", 0, /*with_callback=*/false);
  // The field never changed and nothing was read: the policy gives up at the read deadline.
  EXPECT_NE(log.wait_for("take=g4 clipboard: Missed, copied=false, Restored"), "");
  EXPECT_EQ(desk.scripted_clipboard().read_text_as_app(), u"mine");
}

TEST_F(PasteRoad, OriginalKindsThatAreNotSaved) {
  auto& clipboard = desk.scripted_clipboard();
  const auto exclude = clipboard.register_format("ExcludeClipboardContentFromMonitorProcessing");
  struct Case {
    std::vector<std::pair<os::ClipboardFormat, os::ClipboardBytes>> items;
    const char* logged;
  };
  const Case cases[] = {
      {{{os::clipboard_format::kUnicodeText, os::unicode_text_bytes(u"pa55word")}, {exclude, {1, 0, 0, 0}}},
       "original=Concealed"},
      {{{os::clipboard_format::kBitmap, {1, 2, 3}}}, "original=Unavailable"},
      {{}, "original=KnownEmpty"},
  };
  std::uint64_t take = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    ASSERT_TRUE(clipboard.copy(c.items));
    ++take;
    paste(take, "x", 0, false);
    EXPECT_NE(log.wait_for(fmt::format("take=g{} pasted", take)).find(c.logged), std::string::npos);
    EXPECT_NE(log.wait_for(fmt::format("take=g{} clipboard:", take)), "");
  }
  // Nothing of the concealed copy was kept to be put back.
  EXPECT_FALSE(clipboard.peek(os::clipboard_format::kUnicodeText));
}

TEST_F(PasteRoad, UserCopyAfterThePasteIsNeverOverwritten) {
  desk.scripted_ui_automation().set_tree(
      app.window, os::ElementSpec{.control_type = os::control_type::kWindow,
                                  .children = {os::ElementSpec{.control_type = os::control_type::kEdit,
                                                               .read_only = true,
                                                               .text_field = true}}});
  desk.scripted_ui_automation().focus(
      desk.scripted_ui_automation().children(*desk.scripted_ui_automation().element_from_window(app.window)).front());
  desk.scripted_clipboard().copy_text("old");
  start_take(30);
  paste(30, "dictated");
  ASSERT_TRUE(desk.scripted_clipboard().copy_text("newer"));
  EXPECT_EQ(landing.wait(), (Landing{3, 0}));  // Missed, and not left on the clipboard
  EXPECT_FALSE(log.any_containing("take=g30 clipboard: Missed"));
  EXPECT_EQ(desk.scripted_clipboard().read_text_as_app(), u"newer");
}

TEST_F(PasteRoad, BusyClipboardTypesTheTextUnlessItHasATab) {
  desk.scripted_clipboard().hold(true);
  const PasteOutcome typed = paste(5, "typed words");
  EXPECT_EQ(typed.keys, kKeysAll);
  EXPECT_EQ(field_text(), "Hityped words");
  EXPECT_NE(log.wait_for("take=g5 clipboard busy: typed 22 of 22 keys"), "");

  const PasteOutcome refused = paste(6, "a\tb");
  EXPECT_EQ(refused.failure, "clipboardUnavailable");
  EXPECT_EQ(refused.keys, kKeysNone);
  EXPECT_EQ(field_text(), "Hityped words");
  desk.scripted_clipboard().hold(false);
}

TEST_F(PasteRoad, RefusedPlanLeavesTheClipboardAlone) {
  const auto before = desk.scripted_clipboard().history().size();
  Awaited<PasteOutcome> outcome;
  service.submit_paste_request(
      7, [](const std::optional<PasteTarget>&) -> std::expected<PastePlan, std::string> {
        return std::unexpected(std::string("stale take"));
      },
      [&](const PasteOutcome& o) { outcome.set(o); });
  const auto result = outcome.wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->failure, "stale take");
  EXPECT_EQ(result->keys, kKeysNone);
  EXPECT_NE(log.wait_for("take=g7 not pasted: the last check said no (stale take)"), "");
  EXPECT_EQ(desk.scripted_clipboard().history().size(), before);
}

TEST_F(PasteRoad, PillInFrontIsNoTarget) {
  services.pill_window.store(app.window);
  desk.scripted_clipboard().hold(true);  // typed, so nothing waits on the clipboard
  paste(8, "x");
  EXPECT_FALSE(seen_target);
  desk.scripted_clipboard().hold(false);
}

TEST_F(PasteRoad, LastInsertionKeepsTheTailOfAFullyTypedPaste) {
  const std::string long_text(200, 'a');
  {
    std::lock_guard lock(services.pending.mutex);
    services.pending.value = PendingInsertion{long_text + "END", 9, app.window};
  }
  desk.scripted_clipboard().hold(true);
  paste(9, "short");
  desk.scripted_clipboard().hold(false);
  std::lock_guard lock(services.last.mutex);
  ASSERT_TRUE(services.last.value);
  EXPECT_EQ(services.last.value->tail, std::string(45, 'a') + "END");
  EXPECT_EQ(services.last.value->window, app.window);
}

TEST_F(PasteRoad, RequestsQueuedBackToBackRunInOrderOnThePasteThread) {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::string>> prepared;
  Awaited<PasteOutcome> first;
  Awaited<PasteOutcome> second;
  auto prepare_for = [&](std::uint64_t take, std::string text) {
    return [&, take, text](const std::optional<PasteTarget>&) -> std::expected<PastePlan, std::string> {
      std::lock_guard lock(mutex);
      prepared.emplace_back(take, base::current_thread_name());
      return PastePlan{.text = text};
    };
  };
  // The second arrives while the first is still open (at the latest in its read wait) and takes it over.
  service.submit_paste_request(40, prepare_for(40, "one"), [&](const PasteOutcome& o) { first.set(o); });
  service.submit_paste_request(41, prepare_for(41, " two"), [&](const PasteOutcome& o) { second.set(o); });
  ASSERT_TRUE(first.wait());
  ASSERT_TRUE(second.wait());
  EXPECT_EQ(first.wait()->keys, kKeysAll);
  EXPECT_EQ(second.wait()->keys, kKeysAll);
  EXPECT_EQ(field_text(), "Hione two");
  std::lock_guard lock(mutex);
  EXPECT_EQ(prepared, (std::vector<std::pair<std::uint64_t, std::string>>{{40, "zuvo-dictation-paste"},
                                                                          {41, "zuvo-dictation-paste"}}));
}

TEST_F(PasteRoad, HeldKeysAreJudgedAgainstTheTargetsChord) {
  // Control may stay held for the key-release wait, but the terminal's Shift+Insert is disturbed by it.
  desk.open_app_with_field(
      43, "C:\\Apps\\mintty.exe", "Terminal",
      os::ElementSpec{.control_type = os::control_type::kEdit, .name = "Term", .text_field = true, .text = ""});
  desk.scripted_keyboard().press(os::vk::kLControl);
  paste(12, "ls", 0, /*with_callback=*/false);
  desk.scripted_keyboard().release(os::vk::kLControl);
  EXPECT_NE(log.wait_for("take=g12 keys still held after").find("shift=false ctrl=true alt=false win=false key=false"),
            std::string::npos);
  EXPECT_NE(log.wait_for("take=g12 pasted").find("shift+insert, terminal"), std::string::npos);
}

TEST(PasteQueue, NoConsumerAnswersAtOnce) {
  testing::StageLines log;
  os::ScriptedDesktop desk;
  InsertionServices services{desk.platform()};
  PasteService service{services, PasteOptions{.with_clipboard_owner = true, .start_thread = false}};
  bool prepared = false;
  std::optional<PasteOutcome> outcome;
  service.submit_paste_request(
      11, [&](const std::optional<PasteTarget>&) -> std::expected<PastePlan, std::string> {
        prepared = true;
        return PastePlan{};
      },
      [&](const PasteOutcome& o) { outcome = o; });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, PasteOutcome{});
  EXPECT_FALSE(prepared);
  EXPECT_TRUE(log.any_containing("paste: the paste thread could not start"));
  EXPECT_TRUE(log.any_containing("paste: take=g11 not pasted"));
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
