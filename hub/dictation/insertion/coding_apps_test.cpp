#include "hub/dictation/insertion/coding_apps.h"

#include <gtest/gtest.h>

#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/insertion_test_support.h"
#include "hub/dictation/insertion/scripted_app_test_support.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using namespace std::chrono_literals;
using os::ElementSpec;
namespace ct = os::control_type;

constexpr std::string_view kCursor = "C:\\Users\\a\\AppData\\Local\\Programs\\cursor\\Cursor.exe";

// Cursor with its explorer, a tab, an editor pane and the AI chat in focus.
ElementSpec cursor_tree() {
  ElementSpec root;
  root.children = {
      {.control_type = ct::kTree,
       .name = "Explorer",
       .children = {{.control_type = ct::kTreeItem, .name = "index.ts"},
                    {.control_type = ct::kTreeItem, .name = "  "},
                    {.control_type = ct::kTreeItem, .name = ".env"}}},
      {.control_type = ct::kTabItem, .name = "utils.ts"},
      {.control_type = ct::kEdit,
       .class_name = "inputarea monaco-editor",
       .text_field = true,
       .multiline = true,
       .text = "export function getUserName(user_id: string) {}\n"},
      {.control_type = ct::kGroup,
       .class_name = "chat-input-container",
       .children = {{.control_type = ct::kEdit,
                     .automation_id = "chat",
                     .class_name = "aislash-editor-input",
                     .text_field = true}}},
  };
  return root;
}

class CodingAppsTest : public ::testing::Test {
 protected:
  void open_cursor(std::string_view path = kCursor, os::ProcessId process = 9) {
    testing::open_app_with_tree(desk, process, std::string(path), "index.ts - shop - Cursor", cursor_tree(), "chat");
  }
  void probe(std::uint64_t take) { probe_coding_app(services, clock, take, "index.ts - shop - Cursor", "Chat"); }

  testing::StageLines log;
  os::ScriptedDesktop desk;
  os::ManualClock clock;
  testing::SlowUiAutomation slow{desk.platform().ui_automation, clock};
  InsertionServices services{testing::with_ui_automation(desk.platform(), slow)};
  const std::optional<std::string> key{std::string(kCursor)};
};

TEST_F(CodingAppsTest, ShownNamesRewriteTheText) {
  open_cursor();
  const struct {
    std::string_view text;
    std::string_view out;
    std::optional<std::vector<Segment>> segments;
  } cases[] = {
      {"call get user name now", "call getUserName now", std::nullopt},
      {"look at index dot ts please", "look @index.ts please",
       std::vector<Segment>{TextRun{"look "}, FileTag{"index.ts", std::nullopt, U'@'}, TextRun{" please"}}},
      {"compare utils dot ts with at dot env", "compare @utils.ts with @.env",
       std::vector<Segment>{TextRun{"compare "}, FileTag{"utils.ts", std::nullopt, U'@'}, TextRun{" with "},
                            FileTag{".env", std::nullopt, U'@'}}},
  };
  std::uint64_t take = 10;
  for (const auto& c : cases) {
    probe(++take);
    const CodingAppResult result = apply_coding_app_rewrite(services, take, key, c.text, false);
    EXPECT_EQ(result, (CodingAppResult{std::string(c.out), c.segments, true})) << c.text;
  }
  probe(++take);
  EXPECT_EQ(apply_coding_app_rewrite(services, take, key, "nothing to change", false),
            (CodingAppResult{"nothing to change", std::nullopt, false}));
  EXPECT_TRUE(log.any_containing("coding apps: take=g11 read 3 tab and tree names, 3 focus classes, "));
  EXPECT_TRUE(log.any_containing(" editor characters in 0 ms: region Chat, 2 code names, 3 files")) << log.lines().front();
}

TEST_F(CodingAppsTest, SettingOffOrAnotherAppLeavesTheTextAlone) {
  services.setting_bool = [](std::string_view key) -> std::optional<bool> {
    return key == "codingAppsEnabled" ? std::optional<bool>(false) : std::nullopt;
  };
  open_cursor();
  probe(1);
  EXPECT_EQ(apply_coding_app_rewrite(services, 1, key, "call get user name", false).text, "call get user name");

  services.setting_bool = nullptr;
  open_cursor("C:\\Windows\\notepad.exe", 10);
  probe(2);
  EXPECT_FALSE(apply_coding_app_rewrite(services, 2, key, "call get user name", false).applied);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(CodingAppsTest, AProbeBelongsToItsTakeOnly) {
  open_cursor();
  probe(1);
  forget_coding_app_probe(services);
  EXPECT_FALSE(apply_coding_app_rewrite(services, 1, key, "get user name", false).applied);

  probe(2);
  EXPECT_FALSE(apply_coding_app_rewrite(services, 3, key, "get user name", false).applied);  // left in place
  EXPECT_FALSE(apply_coding_app_rewrite(services, 2, key, "get user name", true).applied);   // skipped
  EXPECT_TRUE(apply_coding_app_rewrite(services, 2, key, "get user name", false).applied);
  EXPECT_FALSE(apply_coding_app_rewrite(services, 2, key, "get user name", false).applied);  // taken
}

TEST_F(CodingAppsTest, SlowTreeIsLoggedAsNotAllRead) {
  open_cursor();
  slow.per_element = 150ms;
  probe(4);
  EXPECT_TRUE(log.any_containing(" (not all read): region ")) << log.lines().front();
}

TEST(CarrySpacing, FirstSegmentFollowsTheSpacedText) {
  const FileTag tag{"index.ts", std::nullopt, U'@'};
  const struct {
    std::vector<Segment> segments;
    std::string_view spaced;
    std::optional<std::vector<Segment>> out;
  } cases[] = {
      {{TextRun{"look "}, tag}, "Look @index.ts", std::vector<Segment>{TextRun{"Look "}, tag}},
      {{tag, TextRun{" please"}}, " @index.ts please", std::vector<Segment>{TextRun{" "}, tag, TextRun{" please"}}},
      {{tag, TextRun{" please"}}, "@index.ts please", std::vector<Segment>{tag, TextRun{" please"}}},
      {{TextRun{"look "}, tag}, "look @index.ts.", std::nullopt},
      {{tag, TextRun{" please"}}, " @Index.ts please", std::nullopt},
      {{TextRun{""}, tag}, " @index.ts", std::vector<Segment>{TextRun{" "}, tag}},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const auto& s : c.segments) {
      if (const auto* run = std::get_if<TextRun>(&s)) {
        text += run->text;
      } else {
        text += "@" + std::get<FileTag>(s).name;
      }
    }
    EXPECT_EQ(carry_spacing_into_segments({text, c.segments, true}, c.spaced), c.out) << c.spaced;
  }
  EXPECT_EQ(carry_spacing_into_segments({"plain", std::nullopt, true}, " plain"), std::nullopt);
}

TEST(TargetAppKey, PathBeforeName) {
  EXPECT_EQ(target_app_key({"Code.exe", "C:\\VS\\Code.exe", 1}), "C:\\VS\\Code.exe");
  EXPECT_EQ(target_app_key({"Code.exe", std::nullopt, 1}), "Code.exe");
  EXPECT_EQ(target_app_key({std::nullopt, std::nullopt, 1}), std::nullopt);
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
