#include "desktop/app_rules_windows/app_identity.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zuvo::desktop::app_rules_windows {
namespace {

struct KeyCase {
  std::string path;
  std::optional<std::string> key;
};

TEST(AppKey, FromPathsAndNames) {
  const KeyCase cases[] = {
      {R"(C:\Program Files\Microsoft Office\root\Office16\WINWORD.EXE)", "winword.exe"},
      {"C:/tools/Code.exe", "code.exe"},
      {"  notepad.exe \u3000", "notepad.exe"},  // Unicode white space trims too
      {"\u00C9DIT.EXE", "\u00E9dit.exe"},       // full Unicode lower-casing
      {"notepad.exe", "notepad.exe"},
      {R"(C:\Windows\)", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"bad\tname.exe", std::nullopt},
      {"bad\u0085name.exe", std::nullopt},  // a C1 control
      {std::string(260, 'a'), std::string(260, 'a')},
      {std::string(261, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(app_key_from_path(c.path), c.key);
  }
}

TEST(AppKey, WindowsSurfacesAreNoRuleTargets) {
  EXPECT_FALSE(is_app_rule_target(R"(C:\Windows\SystemApps\ApplicationFrameHost.exe)"));
  EXPECT_FALSE(is_app_rule_target("EXPLORER.EXE"));
  EXPECT_FALSE(is_app_rule_target("searchhost.exe"));
  EXPECT_FALSE(is_app_rule_target("dir\\"));
  EXPECT_TRUE(is_app_rule_target("notepad.exe"));
  // Compared with the whole key, not a part of it.
  EXPECT_TRUE(is_app_rule_target("myexplorer.exe"));
}

struct NameCase {
  std::string path;
  std::optional<std::string> given;
  std::string name;
};

TEST(AppDisplayName, KnownNameThenGivenThenFileName) {
  const NameCase cases[] = {
      {R"(C:\Office\WINWORD.EXE)", std::nullopt, "Microsoft Word"},
      {R"(C:\Office\WINWORD.EXE)", "Word 2016", "Microsoft Word"},  // the table wins
      {R"(C:\x\Code - Insiders.exe)", std::nullopt, "Visual Studio Code - Insiders"},
      {R"(C:\x\acme.exe)", "  Acme Writer  ", "Acme Writer"},
      {R"(C:\x\acme.exe)", "   ", "acme"},
      {R"(C:\x\acme.EXE)", std::nullopt, "acme"},
      {R"(C:\x\acme.Exe)", std::nullopt, "acme.Exe"},  // only the two spellings are cut
      {R"(C:\x\.exe)", std::nullopt, ".exe"},          // nothing would be left
      {R"(C:\x\tool)", std::nullopt, "tool"},
      {R"(C:\x\)", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<std::string_view> given;
    if (c.given) given = *c.given;
    EXPECT_EQ(app_display_name(c.path, given), c.name);
  }
}

}  // namespace
}  // namespace zuvo::desktop::app_rules_windows
