#include "hub/context/catalogue.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace zuvo::hub::context {
namespace {

using Strings = std::vector<std::string>;

TEST(Catalogue, ElevenFamiliesInByteOrderWithTheirCounts) {
  const Catalogue c = build_catalogue();
  const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
      // family: permissions, members of the default set
      {"core", {0, 9}},          {"core:app", {32, 8}},       {"core:event", {8, 4}},
      {"core:image", {10, 5}},   {"core:menu", {44, 22}},     {"core:path", {16, 8}},
      {"core:resources", {2, 1}}, {"core:tray", {24, 12}},    {"core:webview", {36, 4}},
      {"core:window", {158, 28}}, {"log", {2, 1}},
  };
  ASSERT_EQ(c.size(), expected.size());
  std::size_t permissions = 0;
  for (const auto& [id, family] : c) {
    ASSERT_TRUE(expected.contains(id)) << id;
    EXPECT_EQ(family.permissions.size(), expected.at(id).first) << id;
    ASSERT_TRUE(family.default_set) << id;
    EXPECT_EQ(family.default_set->identifier, "default");
    EXPECT_EQ(family.default_set->description, "");
    EXPECT_EQ(family.default_set->members.size(), expected.at(id).second) << id;
    EXPECT_TRUE(family.permission_sets.empty()) << id;
    EXPECT_FALSE(family.global_scope_schema) << id;
    permissions += family.permissions.size();
  }
  EXPECT_EQ(permissions, 332u);
}

TEST(Catalogue, EachPermissionCoversExactlyOneCommandByTheNamingRule) {
  for (const auto& [id, family] : build_catalogue()) {
    for (const auto& [key, p] : family.permissions) {
      EXPECT_EQ(key, p.identifier);
      EXPECT_EQ(key.find('_'), std::string::npos) << key;
      const bool allow = key.starts_with("allow-");
      ASSERT_TRUE(allow || key.starts_with("deny-")) << key;
      const auto& covered = allow ? p.allowed_commands : p.denied_commands;
      const auto& other = allow ? p.denied_commands : p.allowed_commands;
      ASSERT_EQ(covered.size(), 1u) << key;
      EXPECT_TRUE(other.empty()) << key;
      std::string expected = key.substr(allow ? 6 : 5);
      std::ranges::replace(expected, '-', '_');
      EXPECT_EQ(covered[0], expected) << id << " " << key;
      // Its partner exists.
      EXPECT_TRUE(family.permissions.contains((allow ? "deny-" : "allow-") + key.substr(allow ? 6 : 5)));
      EXPECT_FALSE(p.description || p.allowed_scope || p.denied_scope || p.platforms || p.version);
    }
  }
}

TEST(Catalogue, DefaultSetsSpotChecks) {
  const Catalogue c = build_catalogue();
  EXPECT_EQ(c.at("core").default_set->members,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(c.at("core:webview").default_set->members,
            (Strings{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                     "allow-internal-toggle-devtools"}));
  EXPECT_EQ(c.at("core:app").default_set->members.at(2),
            "allow-" + std::string(kShellVersionCommand).replace(5, 1, "-"));
  EXPECT_EQ(c.at("core:path").default_set->members.front(), "allow-resolve-directory");
  EXPECT_EQ(c.at("core:menu").default_set->members.at(17), "allow-set-as-windows-menu-for-nsapp");
  EXPECT_EQ(c.at("log").default_set->members, (Strings{"allow-log"}));
  for (const auto& [id, family] : c) {
    for (const auto& m : family.default_set->members) EXPECT_FALSE(m.find("deny-") != std::string::npos) << m;
  }
}

TEST(Catalogue, SetsExpandToTheirCommands) {
  const Catalogue c = build_catalogue();
  const auto window = commands_of(c, "core:window:default");
  EXPECT_EQ(window.size(), 28u);
  EXPECT_NE(std::ranges::find(window, "plugin:window|internal_toggle_maximize"), window.end());
  EXPECT_EQ(std::ranges::find(window, "plugin:window|toggle_maximize"), window.end());
  EXPECT_TRUE(std::ranges::none_of(window, [](const std::string& n) {
    return n.starts_with("plugin:window|set_");
  }));
  EXPECT_EQ(commands_of(c, "core:resources:default"), (Strings{"plugin:resources|close"}));
  EXPECT_EQ(commands_of(c, "core:menu:allow-remove"), (Strings{"plugin:menu|remove"}));
  EXPECT_EQ(commands_of(c, "core:image:allow-new"), (Strings{"plugin:image|new"}));
  EXPECT_EQ(commands_of(c, "core:menu:allow-remove_at"), Strings{});
  EXPECT_EQ(commands_of(c, "core:window:Allow-close"), Strings{});
  EXPECT_EQ(commands_of(c, "core:default").size(), 92u);
}

TEST(GrantTable, ShapeOfKeysAndEntries) {
  const Catalogue c = build_catalogue();
  const auto grants = build_grant_table(c);
  ASSERT_TRUE(grants);
  EXPECT_EQ(grants->size(), 96u);
  std::map<std::size_t, int> lists_by_length;
  std::map<std::string, int> by_pattern;
  std::size_t entries = 0;
  for (const auto& [key, list] : *grants) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    EXPECT_FALSE(key.starts_with("plugin:log|")) << key;
    ++lists_by_length[list.size()];
    const Strings order = {"main", "lane-*", "report-problem"};
    for (std::size_t i = 0; i < list.size(); ++i) {
      const GrantEntry& e = list[i];
      ASSERT_EQ(e.window_patterns.size(), 1u);
      EXPECT_EQ(e.window_patterns[0].text(), order[i]) << key;
      EXPECT_TRUE(e.webview_patterns.empty());
      EXPECT_FALSE(e.scope);
      EXPECT_FALSE(e.context.remote);
      ++by_pattern[e.window_patterns[0].text()];
      ++entries;
    }
  }
  EXPECT_EQ(entries, 281u);
  EXPECT_EQ(lists_by_length, (std::map<std::size_t, int>{{1, 3}, {2, 1}, {3, 92}}));
  EXPECT_EQ(by_pattern, (std::map<std::string, int>{{"main", 96}, {"lane-*", 93}, {"report-problem", 92}}));

  EXPECT_EQ(grants->at("plugin:window|start_dragging").size(), 2u);
  for (auto key : {"plugin:window|close", "plugin:window|minimize", "plugin:window|toggle_maximize"}) {
    EXPECT_EQ(grants->at(key).size(), 1u) << key;
  }
  for (auto key : {"plugin:app|exit", "plugin:app|app_hide", "plugin:webview|print",
                   "plugin:window|set_focus", "plugin:window|show", "plugin:log|log"}) {
    EXPECT_FALSE(grants->contains(key)) << key;
  }
  EXPECT_TRUE(grants->contains(command_name("core:app", kShellVersionCommand)));
}

TEST(LabelPatterns, WholeLabelGlob) {
  struct Case {
    std::string_view pattern, label;
    bool matches;
  };
  const Case cases[] = {
      {"lane-*", "lane-", true},          {"lane-*", "lane-dictation-pill", true},
      {"lane-*", "lane", false},          {"lane-*", "xlane-y", false},
      {"lane-*", "Lane-x", false},        {"main", "main", true},
      {"main", "main2", false},           {"main", "Main", false},
      {"main", "", false},                {"a*b*c", "abbbc", true},
      {"a*b*c", "acb", false},            {"a?c", "abc", true},
      {"*", "", true},                    {"lane-*", "lane-*", true},
      {"x*", "y*", false},
  };
  for (const auto& c : cases) {
    auto p = LabelPattern::parse(c.pattern);
    ASSERT_TRUE(p) << c.pattern;
    EXPECT_EQ(p->matches(c.label), c.matches) << c.pattern << " / " << c.label;
  }
  EXPECT_FALSE(LabelPattern::parse(""));
  EXPECT_FALSE(LabelPattern::parse("lane-[ab]"));
}

}  // namespace
}  // namespace zuvo::hub::context
