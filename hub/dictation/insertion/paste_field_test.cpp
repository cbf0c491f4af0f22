#include "hub/dictation/insertion/paste_field.h"

#include <gtest/gtest.h>

#include "hub/dictation/insertion/caret.h"
#include "hub/dictation/insertion/insertion_services.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::insertion {
namespace {

class FieldReading : public ::testing::Test {
 protected:
  os::ScriptedDesktop::App open(os::ElementSpec field) {
    return desk.open_app_with_field(42, "C:\\Apps\\chat.exe", "Chat", field);
  }
  os::ScriptedDesktop desk;
  InsertionServices services{desk.platform()};
};

TEST_F(FieldReading, CaptureReadsCaretSelectionAndLength) {
  const auto app = open({.control_type = os::control_type::kEdit, .text_field = true, .text = "hello"});
  desk.scripted_ui_automation().set_field_text(app.field, "hello", os::TextRange{1, 3});
  const auto capture = capture_field(services, app.window);
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->state, (FieldState{true, true, 1, 2, true, 5}));
}

TEST_F(FieldReading, PlaceholderAndObjectMarkCountAsEmpty) {
  for (const std::string text : {"Type a message", "\xEF\xBF\xBC"}) {
    const auto app = open(
        {.control_type = os::control_type::kEdit, .name = "Type a message", .text_field = true, .text = text});
    const auto capture = capture_field(services, app.window);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->state.length, 0u) << text;
  }
}

TEST_F(FieldReading, ChangedFieldIsNotReadAgain) {
  struct Case {
    const char* what;
    std::function<void(os::ScriptedDesktop::App&)> change;
  };
  const Case cases[] = {
      {"the user typed", [&](auto&) { services.counters.user_input.fetch_add(1); }},
      {"another window in front",
       [&](auto&) {
         desk.scripted_windows().activate(desk.scripted_windows().add_window({.title = "Other", .process_id = 42}));
       }},
      {"focus moved to another element",
       [&](auto& a) {
         desk.scripted_ui_automation().set_tree(
             a.window, os::ElementSpec{.control_type = os::control_type::kWindow,
                                       .children = {{.control_type = os::control_type::kEdit, .text_field = true}}});
         desk.scripted_ui_automation().focus(desk.scripted_ui_automation().children(
             *desk.scripted_ui_automation().element_from_window(a.window)).front());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = open({.control_type = os::control_type::kEdit, .text_field = true, .text = "a"});
    const auto capture = capture_field(services, fresh.window);
    ASSERT_TRUE(capture);
    c.change(fresh);
    EXPECT_FALSE(field_still_current(services, *capture));
    EXPECT_FALSE(read_field_state(services, *capture).readable);
  }
}

TEST_F(FieldReading, PasswordFieldsAreNeverRead) {
  const auto app = open({.control_type = os::control_type::kEdit, .text_field = true, .password = true,
                         .text = "secret"});
  EXPECT_FALSE(capture_field(services, app.window));
  const CaretRead read = read_text_before_caret(services, app.window);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "a password field");
}

TEST(FieldLanding, ComparesBeforeAndAfter) {
  const FieldState before{true, true, 2, 0, true, 5};
  struct Case {
    const char* what;
    FieldState after;
    bool last;
    std::uint8_t verdict;
  };
  const Case cases[] = {
      {"caret and length moved by the text", {true, true, 5, 0, true, 8}, false, kInField},
      {"only the length is known", {true, false, 0, 0, true, 8}, false, kInField},
      {"nothing changed yet", before, false, kUndecided},
      {"nothing changed at the last read", before, true, kMissed},
      {"changed some other way", {true, true, 3, 0, true, 6}, true, kUndecided},
      {"unreadable", FieldState{}, true, kUndecided},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_landing(before, c.after, 3, c.last), c.verdict) << c.what;
  }
  // A selection is replaced by the text.
  EXPECT_EQ(compare_landing({true, true, 1, 2, true, 5}, {true, true, 4, 0, true, 6}, 3, false), kInField);
}

TEST_F(FieldReading, FocusLacksTextBoxOnlyWhenPositivelySeen) {
  os::ElementSpec page{.control_type = os::control_type::kDocument, .value = "", .read_only = true};
  page.children.push_back({.control_type = os::control_type::kHyperlink, .name = "a link"});
  page.children.push_back({.control_type = os::control_type::kEdit, .text_field = true});
  const auto app = open(page);
  auto& uia = desk.scripted_ui_automation();
  const auto kids = uia.children(app.field);
  uia.focus(kids[0]);
  EXPECT_TRUE(focus_lacks_text_box(services, app.window));
  uia.focus(kids[1]);
  EXPECT_FALSE(focus_lacks_text_box(services, app.window));
  EXPECT_FALSE(focus_lacks_text_box(services, app.window + 1));  // not the window in front
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
