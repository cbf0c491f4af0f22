#include "hub/dictation/insertion/screen_context.h"

#include <gtest/gtest.h>

#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/scripted_app_test_support.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using namespace std::chrono_literals;
using os::ElementSpec;
namespace ct = os::control_type;

class ScreenContextTest : public ::testing::Test {
 protected:
  os::ScriptedDesktop desk;
  os::ManualClock clock;
  testing::SlowUiAutomation slow{desk.platform().ui_automation, clock};
  InsertionServices services{testing::with_ui_automation(desk.platform(), slow)};
};

ElementSpec editor_tree() {
  ElementSpec root;
  root.children = {
      {.control_type = ct::kTabItem, .name = "main.cpp"},
      {.control_type = ct::kText, .name = "Explorer", .help_text = "Files of the project"},
      {.control_type = ct::kEdit, .name = "Search", .value = "needle"},
      {.control_type = ct::kEdit, .name = "Token", .automation_id = "secret", .text_field = true, .password = true,
       .text = "hunter2"},
      {.control_type = ct::kEdit,
       .name = "Code",
       .automation_id = "code",
       .text_field = true,
       .multiline = true,
       .text = "int main() {\n  return 0;\n}"},
  };
  return root;
}

TEST_F(ScreenContextTest, ReadsTitleCaretTextAndWindowTextsButNoPassword) {
  testing::open_app_with_tree(desk, 7, "C:\\Apps\\editor.exe", "main.cpp - Editor", editor_tree(), "code");
  const auto context = capture_screen_context(services, clock);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->title, "main.cpp - Editor");
  // The caret text first; the walk visits the last child first and skips the
  // focused field, whose text is the caret text, and the password field.
  EXPECT_EQ(context->text,
            "int main() {\n  return 0;\n}\n"
            "main.cpp - Editor\nSearch\nneedle\nExplorer\nFiles of the project\nmain.cpp");
}

TEST_F(ScreenContextTest, PasswordInFocusGivesNothing) {
  testing::open_app_with_tree(desk, 7, "C:\\Apps\\editor.exe", "Sign in", editor_tree(), "secret");
  EXPECT_EQ(capture_screen_context(services, clock), std::nullopt);
}

TEST_F(ScreenContextTest, NoForegroundWindowGivesNothing) {
  EXPECT_EQ(capture_screen_context(services, clock), std::nullopt);
}

TEST_F(ScreenContextTest, SlowCaretReadKeepsOnlyTheTitle) {
  testing::open_app_with_tree(desk, 7, "C:\\Apps\\editor.exe", "main.cpp - Editor", editor_tree(), "code");
  slow.per_text = 50ms;
  EXPECT_EQ(capture_screen_context(services, clock), (ScreenContext{"main.cpp - Editor", ""}));
}

TEST_F(ScreenContextTest, HugeTreeGivesWhatWasReadWithinTheBudget) {
  ElementSpec root;
  for (int i = 0; i < 100; ++i)
    root.children.push_back({.control_type = ct::kText, .name = "item" + std::to_string(i)});
  testing::open_app_with_tree(desk, 7, "C:\\Apps\\tool.exe", "Tool", root, "");
  slow.per_element = 1ms;
  const auto context = capture_screen_context(services, clock);
  ASSERT_TRUE(context);
  // The root and the last children, in the walk's order, until 40 ms were spent.
  EXPECT_TRUE(context->text.starts_with("Tool\nitem99\nitem98\n")) << context->text;
  EXPECT_EQ(context->text.find("item0\n"), std::string::npos);
  EXPECT_FALSE(context->text.ends_with("item0"));
}

TEST_F(ScreenContextTest, LongFieldUsesItsDocumentTextCutToTheLimit) {
  ElementSpec root;
  root.children = {{.control_type = ct::kEdit, .name = "Log", .text_field = true, .multiline = true,
                    .text = std::string(20000, 'x')},
                   {.control_type = ct::kText, .name = "never reached"}};
  testing::open_app_with_tree(desk, 7, "C:\\Apps\\tool.exe", "T", root, "");
  const auto context = capture_screen_context(services, clock);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->text.size(), kWindowTextCharacters);
  EXPECT_TRUE(context->text.starts_with("T\nnever reached\nLog\nxxx")) << context->text.substr(0, 40);
}

TEST_F(ScreenContextTest, WindowWithoutFocusGivesItsTexts) {
  testing::open_app_with_tree(desk, 7, "C:\\Apps\\editor.exe", "Editor", editor_tree(), "code");
  // A second application comes to the front with nothing focused.
  ElementSpec other;
  other.children = {{.control_type = ct::kText, .name = "Hello"}};
  testing::open_app_with_tree(desk, 8, "C:\\Apps\\viewer.exe", "Viewer", other, "");
  const auto context = capture_screen_context(services, clock);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->title, "Viewer");
  EXPECT_EQ(context->text.find("int main"), std::string::npos);
  EXPECT_NE(context->text.find("Hello"), std::string::npos);
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
