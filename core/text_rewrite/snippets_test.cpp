#include "core/text_rewrite/snippets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

using Body = std::optional<std::string>;

struct MatchCase {
  std::string text;
  std::vector<Snippet> snippets;
  bool skip_empty;
  Body expected;
};

TEST(MatchSnippet, Table) {
  const std::vector<Snippet> brb = {{"brb", "be right back"}};
  const MatchCase cases[] = {
      {"brb", brb, false, "be right back"},
      {"BRB", brb, false, "be right back"},
      {"brb.", brb, false, "be right back"},
      {"  brb!!  ", brb, false, "be right back"},
      {"brb?!\u2026\u3002", brb, false, "be right back"},
      {"brb .", brb, false, "be right back"},
      {"brb now", brb, false, std::nullopt},
      {"b rb", brb, false, std::nullopt},
      {"brb", {{"brb.", "stored with a stop"}}, false, "stored with a stop"},
      {"brb", {{"brb ", "stored with a space"}}, false, std::nullopt},
      {"brb", {{"brb", "lower"}, {"BRB", "upper"}}, false, "upper"},
      {"brb", {{"brb", "b"}, {"brb", "a"}}, false, "a"},
      {"brb", {{"brb!", "x"}, {"brb", "y"}}, false, "y"},
      {"", {{"", "empty"}}, false, "empty"},
      {"   ", {{"", "empty"}}, false, "empty"},
      {" ?! ", {{"", "empty"}}, false, "empty"},
      {"", {{"", "empty"}}, true, std::nullopt},
      {"\u0939\u093E\u0964", {{"\u0939\u093E", "yes"}}, false, "yes"},
      {"\u00C9T\u00C9", {{"\u00E9t\u00E9", "summer"}}, false, "summer"},
      {"brb", {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_snippet(c.text, c.snippets, c.skip_empty), c.expected) << c.text;
  }
}

struct LocalCase {
  std::string body;
  PlaceholderValues values;
  std::string text;
  bool needs_clipboard;
};

TEST(ExpandPlaceholdersLocal, Table) {
  const LocalCase cases[] = {
      {"On {{DATE}} at {{TIME}}", {"1 May", "10:30", {}}, "On 1 May at 10:30", false},
      {"On {{DATE}} at {{TIME}}", {}, "On  at ", false},
      {"{{DATE}}{{DATE}}", {"", {}, {}}, "", false},
      {"Paste: {{CLIPBOARD}}", {}, "Paste: {{CLIPBOARD}}", true},
      {"Paste: {{CLIPBOARD}}", {{}, {}, ""}, "Paste: ", false},
      {"{{CLIPBOARD}} {{DATE}}", {"d", {}, "{{TIME}}"}, "{{TIME}} d", false},
      {"{{DATE}}", {"{{TIME}}", "t", {}}, "t", false},
      {"{{date}} {{DATE}", {"d", {}, {}}, "{{date}} {{DATE}", false},
      {"{{{{DATE}}}}", {"x", {}, {}}, "{{x}}", false},
  };
  for (const auto& c : cases) {
    const auto out = expand_placeholders_local(c.body, c.values);
    ASSERT_TRUE(out.has_value()) << c.body;
    EXPECT_EQ(out->text, c.text) << c.body;
    EXPECT_EQ(out->needs_clipboard, c.needs_clipboard) << c.body;
  }
}

struct OnlineCase {
  std::string body;
  PlaceholderValues values;
  std::string text;
  bool needs_clipboard;
  bool needs_clock;
};

TEST(ExpandSnippetOnline, Table) {
  const std::string request = "sig.";
  const OnlineCase cases[] = {
      {"On {{DATE}}", {"1 May", {}, {}}, "On 1 May", false, false},
      {"On {{DATE}} {{TIME}}", {"1 May", {}, {}}, "sig.", false, true},
      {"At {{TIME}}", {}, "sig.", false, true},
      {"{{CLIPBOARD}}", {"d", "t", {}}, "sig.", true, false},
      {"{{CLIPBOARD}} {{DATE}}", {}, "sig.", true, true},
      {"{{CLIPBOARD}} {{DATE}}", {"d", {}, "c"}, "c d", false, false},
      {"plain", {}, "plain", false, false},
  };
  for (const auto& c : cases) {
    const auto out = expand_snippet_online(request, c.body, c.values);
    ASSERT_TRUE(out.has_value()) << c.body;
    EXPECT_EQ(out->text, c.text) << c.body;
    EXPECT_EQ(out->needs_clipboard, c.needs_clipboard) << c.body;
    EXPECT_EQ(out->needs_clock, c.needs_clock) << c.body;
  }
}

TEST(ReplacePlaceholder, FailsPastTheLimit) {
  const std::string clip(kMaxResultBytes / 2, 'c');
  const auto once = expand_placeholders_local("{{CLIPBOARD}}", {{}, {}, clip});
  ASSERT_TRUE(once.has_value());
  const auto twice = expand_placeholders_local("{{CLIPBOARD}}{{CLIPBOARD}}x", {{}, {}, clip});
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().code, "text_too_long");
}

}  // namespace
}  // namespace zuvo::core::text_rewrite
