#include "hub/dictation/insertion/file_tags.h"

#include <gtest/gtest.h>

#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/insertion_test_support.h"
#include "hub/dictation/insertion/paste.h"
#include "hub/dictation/insertion/scripted_app_test_support.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using namespace std::chrono_literals;
using os::ElementSpec;
namespace ct = os::control_type;

// A code editor's AI chat: typing the trigger and a file's name makes its
// file list show the file, and Enter then attaches it (the list takes the
// key and the chat puts a space after the attached file).
class FileTagRoad : public ::testing::Test {
 protected:
  void open_editor(bool with_file_list) {
    ElementSpec root;
    root.children = {{.control_type = ct::kList,
                      .name = "Files",
                      .children = {{.control_type = ct::kListItem, .automation_id = "row"}}},
                     {.control_type = ct::kEdit, .automation_id = "chat", .text_field = true}};
    app = testing::open_app_with_tree(desk, 31, "C:\\Programs\\cursor\\Cursor.exe", "Cursor", root, "chat");
    row = *desk.scripted_ui_automation().find_by_automation_id(app.window, "row");
    chat = *desk.scripted_ui_automation().find_by_automation_id(app.window, "chat");
    if (!with_file_list) return;
    hook = std::move(*desk.scripted_keyboard().install_key_hook([this](const os::KeyEdge& edge) {
      if (edge.vk == os::vk::kPacket && edge.down) {
        typed.push_back(static_cast<char>(edge.unit));
        if (typed.ends_with("@index.ts")) {
          desk.scripted_ui_automation().set_name(row, "index.ts");
          list_open = true;
        }
      }
      if (edge.vk == os::vk::kReturn && list_open) {
        if (!edge.down) {
          list_open = false;
          ++attached;
          desk.scripted_ui_automation().apply_to_focus({os::FieldEdit::Kind::kInsert, u" "});
        }
        return true;
      }
      return false;
    }));
  }

  PasteOutcome paste(std::uint64_t take, std::string text, std::vector<Segment> segments) {
    testing::Awaited<PasteOutcome> outcome;
    service.submit_paste_request(
        take,
        [&](const std::optional<PasteTarget>&) -> std::expected<PastePlan, std::string> {
          return PastePlan{.text = text, .segments = segments};
        },
        [&](const PasteOutcome& o) { outcome.set(o); });
    return outcome.wait(10s).value_or(PasteOutcome{});
  }

  std::string field() { return desk.scripted_ui_automation().field_text(chat).value_or("<none>"); }

  testing::StageLines log;
  os::ScriptedDesktop desk;
  testing::ScriptedApp app;
  os::ElementId row = 0;
  os::ElementId chat = 0;
  std::string typed;  // touched only by the hook, on the paste thread
  bool list_open = false;
  int attached = 0;
  os::Subscription hook;
  InsertionServices services{desk.platform()};
  PasteService service{services};
};

const std::vector<Segment> kLookAtIndex{TextRun{"look "}, FileTag{"index.ts", std::nullopt, U'@'},
                                        TextRun{" please"}};

TEST_F(FileTagRoad, TheAppsFileListAttachesTheTag) {
  open_editor(true);
  const auto clipboard_before = desk.scripted_clipboard().sequence_number();
  const PasteOutcome outcome = paste(7, "look @index.ts please", kLookAtIndex);
  EXPECT_EQ(outcome.keys, kKeysAll);
  EXPECT_EQ(field(), "look @index.ts please");
  EXPECT_EQ(attached, 1);
  EXPECT_TRUE(log.any_containing("paste: take=g7 file tag: the app's file list showed it "));
  EXPECT_TRUE(log.any_containing("paste: take=g7 typed with file tags ("));
  EXPECT_TRUE(log.any_containing("keys sent): 1 attached, 0 left as text"));
  EXPECT_EQ(desk.scripted_clipboard().sequence_number(), clipboard_before) << "typed, never pasted";
}

TEST_F(FileTagRoad, WithoutAFileListTheTagStaysText) {
  open_editor(false);
  const PasteOutcome outcome = paste(8, "look @index.ts please", kLookAtIndex);
  EXPECT_EQ(outcome.keys, kKeysAll);
  EXPECT_EQ(field(), "look @index.ts please");
  EXPECT_TRUE(log.any_containing("paste: take=g8 file tag: no file list within 1200 ms: left as text"));
  EXPECT_TRUE(log.any_containing("keys sent): 0 attached, 1 left as text"));
}

TEST_F(FileTagRoad, LineBreakInASegmentIsPastedAsPlainText) {
  open_editor(true);
  const std::vector<Segment> segments{TextRun{"look\n"}, FileTag{"index.ts", std::nullopt, U'@'}};
  const PasteOutcome outcome = paste(9, "look\n@index.ts", segments);
  EXPECT_EQ(outcome.keys, kKeysAll);
  EXPECT_TRUE(log.any_containing("paste: take=g9 file tags pasted as text: a line break or tab"));
  EXPECT_TRUE(log.wait_for("paste: take=g9 pasted (").size() > 0);
  EXPECT_EQ(attached, 0);
}

// Typing on the test's own thread, as the paste thread does.
class TypeFileTag : public FileTagRoad {
 protected:
  FileTagTyped type(char32_t trigger, std::string_view name, std::optional<std::string> prefix) {
    return type_file_tag(services, mailbox, clock, 3, PasteTarget{.window = app.window}, trigger, name, prefix);
  }
  input_threads::ThreadMailbox mailbox;
  os::RealClock clock;
};

TEST_F(TypeFileTag, PrefixNotShownIsCompletedAsText) {
  open_editor(false);
  const FileTagTyped typed = type(U'#', "index.ts", "index");
  EXPECT_FALSE(typed.accepted);
  EXPECT_EQ(typed.sent, typed.total);
  EXPECT_EQ(field(), "#index.ts");
}

TEST_F(TypeFileTag, PrefixThatIsNoPrefixTypesTheWholeName) {
  open_editor(true);
  const FileTagTyped typed = type(U'@', "index.ts", "main");
  EXPECT_TRUE(typed.accepted);
  EXPECT_EQ(field(), "@index.ts");
  EXPECT_TRUE(press_enter_and_pump(services, mailbox, clock));
  EXPECT_EQ(attached, 1);
  EXPECT_EQ(services.counters.synthetic_input.load(), 1u);
}

TEST_F(TypeFileTag, EmptyPrefixTypesAtOnceWithoutWatching) {
  open_editor(true);
  const FileTagTyped typed = type(U'@', "index.ts", "");
  EXPECT_FALSE(typed.accepted);
  EXPECT_EQ(field(), "@index.ts");
  EXPECT_FALSE(log.any_containing("file tag:"));
}

TEST_F(TypeFileTag, ListShownAfterTheUserSwitchedAwayIsNotAccepted) {
  open_editor(true);
  const auto other = desk.open_app_with_field(32, "C:\\Apps\\notes.exe", "Notes",
                                              {.control_type = ct::kEdit, .text_field = true});
  desk.scripted_windows().activate(app.window);
  // The user brings another window to the front while the list opens.
  hook = std::move(*desk.scripted_keyboard().install_key_hook([this, other](const os::KeyEdge& edge) {
    if (edge.vk == os::vk::kPacket && edge.down && edge.unit == u's') {
      desk.scripted_ui_automation().set_name(row, "index.ts");
      desk.scripted_windows().activate(other.window);
    }
    return false;
  }));
  const FileTagTyped typed = type(U'@', "index.ts", std::nullopt);
  EXPECT_FALSE(typed.accepted);
  EXPECT_TRUE(log.any_containing("file tag: the app's file list showed it "));
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
