#include "core/dictation/coding_apps/coding_apps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zuvo::core::dictation::coding_apps {
namespace {

TEST(CodingAppLookup, ComparesTheExecutableNameWithoutCase) {
  const struct {
    std::string_view key;
    std::optional<AppId> app;
  } cases[] = {
      {"D:\\Tools\\Code.exe", AppId::vscode},
      {"C:/Users/a/AppData/Local/Programs/cursor/Cursor.exe", AppId::cursor},
      {"windsurf.exe", AppId::windsurf},
      {"C:\\VS\\Code - Insiders.exe", std::nullopt},
      {"C:\\Code.exe\\notepad.exe", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const AppEntry* app = coding_app_lookup(c.key);
    EXPECT_EQ(app ? std::optional<AppId>(app->id) : std::nullopt, c.app) << c.key;
  }
}

TEST(FocusClasses, ChatAnywhereWinsThenTheNearestMarkDecides) {
  const struct {
    std::vector<std::string> lists;
    FocusKind kind;
  } cases[] = {
      {{"inputarea monaco-editor", "interactive-input-part"}, FocusKind::chat},
      {{"xterm-helper-textarea", "monaco-editor"}, FocusKind::terminal},
      {{"monaco-editor", "xterm"}, FocusKind::editor},
      {{"foo"}, FocusKind::unknown},
      {{}, FocusKind::unknown},
      {{"Monaco-Editor"}, FocusKind::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_focus_classes(c.lists), c.kind) << c.lists.size();

  std::vector<std::string> deep(16, "foo");
  deep.push_back("chat-input-container");
  EXPECT_EQ(classify_focus_classes(deep), FocusKind::unknown);
  EXPECT_EQ(region_name(FocusKind::terminal), "Terminal");
}

TEST(NameTests, FileNamesAndIdentifiers) {
  for (std::string_view yes : {"index.ts", ".env", ".gitignore", "README.md", "my-file.ts", "_x.py"}) {
    EXPECT_TRUE(is_file_name(yes)) << yes;
  }
  for (std::string_view no : {"Makefile", ".ts", "src/app.tsx", "a.unknownext", "-.ts", "..", ""}) {
    EXPECT_FALSE(is_file_name(no)) << no;
  }
  for (std::string_view yes : {"getUserName", "HTTPServer", "utf8Decode", "user_id"}) {
    EXPECT_TRUE(is_identifier_like(yes)) << yes;
  }
  for (std::string_view no : {"__init__", "a_b", "getusername", "9lives_ok", "get-user"}) {
    EXPECT_FALSE(is_identifier_like(no)) << no;
  }
}

TEST(CodingProbe, KeepsOneSpellingPerIdentifierAndTheFirstFileOfEachLine) {
  const AppEntry& cursor = *coding_app_lookup("cursor.exe");
  const std::vector<std::string> classes{"aislash-editor-input"};
  const std::string screen =
      "  index.ts\n"
      "src/app.tsx\n"
      "main.py(\n"
      "README.md - project\r\n"
      "notes.md.\n"
      "getUserName getUserName get_user_name\n"
      "fooBar foo_bar\n";
  const CodingProbe probe = build_coding_probe(cursor, "main.rs - zuvo - Cursor", screen, classes);
  EXPECT_EQ(probe.app, AppId::cursor);
  EXPECT_EQ(probe.region, FocusKind::chat);
  EXPECT_EQ(probe.code_names, (std::vector<std::string>{"getUserName", "fooBar"}));
  EXPECT_EQ(probe.files, (std::vector<ProbeFile>{{"main.rs", true}, {"index.ts", false}, {"README.md", false},
                                                 {"notes.md", false}}));
}

TEST(CodingProbe, TitleMarksAFileSeenOnScreenAsPreferred) {
  const AppEntry& code = *coding_app_lookup("code.exe");
  const CodingProbe probe = build_coding_probe(code, "index.ts", "index.ts\nother.ts", {});
  EXPECT_EQ(probe.files, (std::vector<ProbeFile>{{"index.ts", true}, {"other.ts", false}}));
  EXPECT_EQ(probe.region, FocusKind::unknown);
}

}  // namespace
}  // namespace zuvo::core::dictation::coding_apps
