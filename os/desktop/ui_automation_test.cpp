#include <gtest/gtest.h>

#include "os/desktop/scripted_desktop.h"

namespace zuvo::os {
namespace {

ElementSpec item(std::string name) {
  return ElementSpec{.control_type = control_type::kListItem, .name = std::move(name)};
}

// A call window as a meeting application shows it: a roster list and a chat box.
ElementSpec call_window() {
  ElementSpec roster{.control_type = control_type::kList, .name = "Participants", .automation_id = "roster"};
  roster.children = {item("Ada Lovelace"), item("Alan Turing (Host)"), item("Grace Hopper")};
  ElementSpec chat{.control_type = control_type::kEdit,
                   .name = "Type a message",
                   .automation_id = "chat",
                   .text_field = true,
                   .text = "draft"};
  ElementSpec pane{.control_type = control_type::kPane, .name = "Meeting"};
  pane.children = {roster, chat};
  ElementSpec root{.control_type = control_type::kWindow, .name = "Weekly sync | Call"};
  root.children = {pane};
  return root;
}

class UiAutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop.scripted_windows().add_process(ScriptedProcess{.id = 55, .image_path = "C:\\Apps\\teams.exe"});
    window = desktop.scripted_windows().add_window(WindowInfo{.title = "Weekly sync | Call", .process_id = 55});
    root = desktop.scripted_ui_automation().set_tree(window, call_window());
  }

  ScriptedDesktop desktop;
  Desktop platform = desktop.platform();
  WindowId window = kNoWindow;
  ElementId root = 0;
};

TEST_F(UiAutomationTest, FindsElementsByPredicateInTreeOrder) {
  ASSERT_EQ(platform.ui_automation.element_from_window(window), root);
  const auto items = platform.ui_automation.find_all(
      root, [](const ElementInfo& e) { return e.control_type == control_type::kListItem; });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "Ada Lovelace");
  EXPECT_EQ(items[1].name, "Alan Turing (Host)");
  EXPECT_EQ(items[2].name, "Grace Hopper");
  EXPECT_EQ(items[0].process_id, 55u);
  EXPECT_EQ(items[0].window, window);

  const auto roster = platform.ui_automation.find_first(
      root, [](const ElementInfo& e) { return e.automation_id == "roster"; });
  ASSERT_TRUE(roster);
  EXPECT_EQ(platform.ui_automation.children(roster->id).size(), 3u);
  EXPECT_EQ(platform.ui_automation.parent(platform.ui_automation.children(roster->id)[0]), roster->id);
  EXPECT_FALSE(platform.ui_automation.find_first(root, [](const ElementInfo& e) { return e.name == "Nobody"; }));
}

TEST_F(UiAutomationTest, SnapshotKeepsToItsLimits) {
  struct Case {
    const char* name;
    SnapshotLimits limits;
    std::size_t expected_nodes;
  };
  // The tree: window > pane > {roster > 3 items, chat}: 7 nodes.
  const Case cases[] = {
      {"everything", {}, 7},
      {"root only", {.max_depth = 0}, 1},
      {"two levels", {.max_depth = 2}, 4},
      {"element budget", {.max_elements = 5}, 5},
  };
  for (const auto& c : cases) {
    auto tree = platform.ui_automation.snapshot(root, c.limits);
    ASSERT_TRUE(tree) << c.name;
    std::size_t count = 0;
    std::function<void(const ElementNode&)> walk = [&](const ElementNode& n) {
      ++count;
      for (const auto& child : n.children) walk(child);
    };
    walk(*tree);
    EXPECT_EQ(count, c.expected_nodes) << c.name;
  }
}

TEST_F(UiAutomationTest, FocusFollowsTheForegroundWindow) {
  auto& script = desktop.scripted_ui_automation();
  const auto chat = script.find_by_automation_id(window, "chat");
  ASSERT_TRUE(chat);
  ASSERT_TRUE(script.focus(*chat));
  EXPECT_EQ(platform.ui_automation.focused_element(), std::nullopt);  // the window is not in front
  EXPECT_EQ(platform.focused_field.read().error().code, "no_focus");

  desktop.scripted_windows().activate(window);
  EXPECT_EQ(platform.ui_automation.focused_element(), *chat);
  const auto field = platform.focused_field.read();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text, u"draft");
  EXPECT_EQ(field->selection_start, 5u);
  const auto content = platform.ui_automation.text_content(*chat);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->selections, (std::vector<TextRange>{{5, 5}}));
  EXPECT_EQ(platform.ui_automation.element(*chat)->value, "draft");

  const auto roster = script.find_by_automation_id(window, "roster");
  EXPECT_EQ(platform.ui_automation.text_content(*roster).error().code, "no_text_pattern");
  script.focus(*roster);
  EXPECT_EQ(platform.focused_field.read().error().code, "not_a_text_field");
}

TEST_F(UiAutomationTest, ReplacedTreeLeavesOldElementsGone) {
  const auto roster = desktop.scripted_ui_automation().find_by_automation_id(window, "roster");
  desktop.scripted_ui_automation().set_tree(window, ElementSpec{.control_type = control_type::kWindow});
  EXPECT_EQ(platform.ui_automation.element(*roster).error().code, "element_gone");
  EXPECT_TRUE(platform.ui_automation.children(*roster).empty());
  EXPECT_EQ(platform.ui_automation.snapshot(*roster, {}).error().code, "element_gone");
}

}  // namespace
}  // namespace zuvo::os
