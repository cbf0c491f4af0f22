#include "core/dictation/coding_apps/coding_rules.h"

#include <gtest/gtest.h>

namespace zuvo::core::dictation::coding_apps {
namespace {

using Files = std::vector<ProbeFile>;

InsertionSegment plain(std::string text) { return {.text = std::move(text)}; }
InsertionSegment tag(std::string name, char32_t leader, std::optional<std::string> query = std::nullopt) {
  return {.is_tag = true, .name = std::move(name), .query = std::move(query), .leader = leader};
}

TEST(SpokenKeys, FilesAndDotfiles) {
  EXPECT_EQ(spoken_key("Get User_Name"), "getusername");
  EXPECT_EQ(file_keys("index.ts"), (std::vector<std::string>{"indexdotts"}));
  EXPECT_EQ(file_keys("my.file.ts"), (std::vector<std::string>{"myfiledotts", "mydotfiledotts"}));
  EXPECT_EQ(file_keys(".env"), (std::vector<std::string>{"dotenv"}));
  EXPECT_EQ(file_keys(".eslintrc.json"), (std::vector<std::string>{"doteslintrcjson", "doteslintrcdotjson"}));
}

TEST(JoinSpokenNames, RewritesRunsThatNameWhatTheScreenShows) {
  const struct {
    std::vector<std::string> ids;
    Files files;
    std::string_view text;
    std::string_view out;
  } cases[] = {
      {{"getUserName"}, {}, "call get user name now", "call getUserName now"},
      {{}, {{"index.ts", false}}, "open index dot ts", "open index.ts"},
      {{}, {{"index.ts", false}}, "open index", "open index"},
      {{"getUserName", "get_user_name"}, {}, "get user name", "getUserName"},
      {{"get_user_name", "getUserName"}, {}, "get user name", "get_user_name"},
      {{"getUser", "getUserName"}, {}, "get user name", "getUserName"},
      {{"getUser", "getUserName"}, {}, "get user", "getUser"},
      {{"getUserName"}, {}, "get-user name", "get-user name"},
      {{"getUserName"}, {}, "get user names", "get user names"},
      {{"userName"}, {}, "foo.get user name", "foo.get userName"},
      {{}, {{"my-file.ts", false}, {"my_file.ts", false}}, "my file dot ts", "my file dot ts"},
      {{}, {{"my-file.ts", false}, {"my_file.ts", true}}, "my file dot ts", "my_file.ts"},
      {{"indexDotTs"}, {{"index.ts", false}}, "index dot ts", "indexDotTs"},
      {{}, {}, "nothing here", "nothing here"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_spoken_names(c.text, c.ids, c.files), c.out) << c.text;
}

TEST(RewriteForCodingApp, FileTagsByFocusAndApp) {
  const AppEntry& cursor = *coding_app_lookup("cursor.exe");
  const AppEntry& code = *coding_app_lookup("code.exe");
  const Files visible{{"index.ts", false}, {".env", false}, {"my-file.ts", false}, {"my_file.ts", false}};
  const struct {
    const AppEntry* app;
    FocusKind focus;
    std::string_view text;
    std::vector<InsertionSegment> segments;
    std::string_view rendered;
  } cases[] = {
      {&cursor, FocusKind::chat, "look at index dot ts please",
       {plain("look "), tag("index.ts", U'@'), plain(" please")}, "look @index.ts please"},
      {&code, FocusKind::chat, "look at index dot ts please",
       {plain("look "), tag("index.ts", U'#', "index"), plain(" please")}, "look #index.ts please"},
      {&cursor, FocusKind::terminal, "tag index dot ts", {plain("@index.ts")}, "@index.ts"},
      {&cursor, FocusKind::chat, "see at index", {plain("see "), tag("index.ts", U'@')}, "see @index.ts"},
      {&cursor, FocusKind::chat, "see index", {plain("see index")}, "see index"},
      {&cursor, FocusKind::chat, "mail me@index.ts", {plain("mail me@index.ts")}, "mail me@index.ts"},
      {&cursor, FocusKind::chat, "open 'index.ts' now", {plain("open "), tag("index.ts", U'@'), plain(" now")},
       "open @index.ts now"},
      {&cursor, FocusKind::chat, "open 'index", {plain("open 'index")}, "open 'index"},
      {&cursor, FocusKind::chat, "at .env", {tag(".env", U'@')}, "@.env"},
      {&cursor, FocusKind::chat, "at my_file.ts", {tag("my_file.ts", U'@')}, "@my_file.ts"},
      {&cursor, FocusKind::chat, "at my file dot ts", {plain("at my file dot ts")}, "at my file dot ts"},
      {&cursor, FocusKind::editor, "look at index dot ts", {plain("look at index.ts")}, "look at index.ts"},
      {&cursor, FocusKind::unknown, "look at index dot ts", {plain("look at index.ts")}, "look at index.ts"},
  };
  for (const auto& c : cases) {
    const CodingProbe probe{.app = c.app->id, .region = c.focus, .files = visible};
    const CodingRewrite r = rewrite_for_coding_app(*c.app, probe, c.text, true, true);
    EXPECT_EQ(r.segments, c.segments) << c.text;
    EXPECT_EQ(r.text, c.rendered) << c.text;
    EXPECT_EQ(r.changed, r.text != c.text || r.segments.size() > 1 || (!r.segments.empty() && r.segments[0].is_tag))
        << c.text;
  }
}

TEST(RewriteForCodingApp, LeavesTheTextWhenTheStepDoesNotApply) {
  const AppEntry& cursor = *coding_app_lookup("cursor.exe");
  const AppEntry& windsurf = *coding_app_lookup("windsurf.exe");
  const CodingProbe probe{.app = AppId::cursor, .region = FocusKind::chat, .files = {{"index.ts", false}}};
  const std::string text = "at index dot ts";

  const CodingRewrite other = rewrite_for_coding_app(windsurf, probe, text, true, true);
  EXPECT_FALSE(other.changed);
  EXPECT_EQ(other.segments, (std::vector<InsertionSegment>{plain(text)}));

  const std::string huge = text + std::string(65537 - text.size(), 'x');
  EXPECT_FALSE(rewrite_for_coding_app(cursor, probe, huge, true, true).changed);

  const CodingRewrite off = rewrite_for_coding_app(cursor, probe, text, false, false);
  EXPECT_FALSE(off.changed);
  EXPECT_EQ(off.text, text);
}

}  // namespace
}  // namespace zuvo::core::dictation::coding_apps
