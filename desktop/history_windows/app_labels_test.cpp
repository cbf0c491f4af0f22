#include "desktop/history_windows/app_labels.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/library_rows.h"

namespace zuvo::desktop::history_windows {
namespace {

using nlohmann::json;

HistoryEntry entry(std::string_view text) { return parse_json_text(text).value(); }

TEST(AppIdentity, FromTheExecutableBaseName) {
  const auto identity = app_identity_for_entry(entry(R"({"exe":"C:\\Program Files\\Microsoft VS Code\\Code.exe"})"));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->dump(),
            R"({"identity":"code.exe","identity_strength":"basename","kind":"platform_app","platform":"windows"})");
  EXPECT_EQ(app_key_for_identity(*identity), "windows:code.exe");
  EXPECT_FALSE(app_identity_for_entry(entry(R"({"exe":"  "})")));
  EXPECT_FALSE(app_identity_for_entry(entry(R"({"exe":7})")));
  EXPECT_FALSE(app_key_for_identity(json{{"identity", ""}, {"kind", "platform_app"}, {"platform", "windows"}}));
  EXPECT_FALSE(app_key_for_identity(json{{"identity", "a"}, {"kind", "web"}, {"platform", "windows"}}));
}

TEST(AppIdentity, ArtworkKeyClaimedOncePerRun) {
  std::set<std::string> claimed;
  const auto e = entry(R"({"exe":"C:\\x\\Slack.exe"})");
  EXPECT_EQ(claim_app_artwork_key(claimed, "prod:acc", e), "prod:acc|windows:slack.exe");
  EXPECT_FALSE(claim_app_artwork_key(claimed, "prod:acc", e));
  EXPECT_EQ(claim_app_artwork_key(claimed, "prod:other", e), "prod:other|windows:slack.exe");
}

TEST(AppIdentity, ArtworkFromReplyNeedsPngAndName) {
  const std::string png = "\x89PNG\r\n\x1a\nrest";
  const std::string jpeg = "\xFF\xD8\xFF\xE0 jpeg data";
  const std::string png64 = base::base64_encode(png);
  const auto reply = [](std::string name, std::string icon) { return json{{"entry", {{"icon", icon}, {"name", name}}}}; };
  EXPECT_EQ(app_artwork_from_reply(reply(" Slack ", png64)),
            std::pair(std::string("Slack"), "data:image/png;base64," + png64));
  EXPECT_FALSE(app_artwork_from_reply(reply("Slack", base::base64_encode(jpeg))));
  EXPECT_FALSE(app_artwork_from_reply(reply("   ", png64)));
  EXPECT_FALSE(app_artwork_from_reply(reply("Slack", "not base64!")));
  EXPECT_FALSE(app_artwork_from_reply(json{{"entry", {{"name", "Slack"}}}}));
}

TEST(AppNames, KnownAppDisplayNames) {
  struct Case {
    std::string_view path;
    std::optional<std::string> name;
  } cases[] = {
      {"C:\\Windows\\POWERSHELL.EXE", "Windows PowerShell"},
      {"C:\\x\\MyApp.Exe", "MyApp.Exe"},
      {"C:\\x\\tool.exe", "tool"},
      {"C:\\x\\TOOL.EXE", "TOOL"},
      {"C:\\x\\.exe", std::nullopt},
      {"C:\\x\\", std::nullopt},
      {"code - insiders.exe", "Visual Studio Code - Insiders"},
      {"/usr/bin/gedit", "gedit"},
  };
  for (const auto& c : cases) EXPECT_EQ(known_app_display_name(c.path), c.name) << c.path;
}

TEST(AppNames, SourceDeviceDescriptor) {
  EXPECT_EQ(history_source_device_descriptor("dev-1:a/b_c.d", "  DESK\tTOP  "), (SourceDevice{"dev-1:a/b_c.d", "DESK TOP"}));
  EXPECT_FALSE(history_source_device_descriptor(std::string(257, 'a'), "x"));
  EXPECT_TRUE(history_source_device_descriptor(std::string(256, 'a'), "x"));
  EXPECT_FALSE(history_source_device_descriptor("", "x"));
  EXPECT_FALSE(history_source_device_descriptor("a b", "x"));
  EXPECT_FALSE(history_source_device_descriptor("caf\u00E9", "x"));
  EXPECT_EQ(history_source_device_descriptor("d", std::string(100, 'L'))->label, std::string(64, 'L'));
  EXPECT_EQ(history_source_device_descriptor("d", "\t\t\t")->label, "Windows");
  EXPECT_EQ(history_source_device_descriptor("d", std::nullopt)->label, "Windows");
  EXPECT_EQ(history_source_device_descriptor("d", "A\u0085B")->label, "A B");
  // 64 characters, not bytes.
  std::string accented;
  for (int i = 0; i < 70; ++i) accented += "\u00E9";
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "\u00E9";
  EXPECT_EQ(history_source_device_descriptor("d", accented)->label, expected);
}

TEST(AppNames, MeetingLabelFilter) {
  EXPECT_FALSE(meeting_app_label_filter("  Zuvo  "));
  EXPECT_FALSE(meeting_app_label_filter("ZUVO"));
  EXPECT_FALSE(meeting_app_label_filter("   "));
  EXPECT_EQ(meeting_app_label_filter("Zuvo Meetings "), "Zuvo Meetings");
}

TEST(AppLabels, EntryAppLabel) {
  struct Case {
    std::string_view entry;
    std::optional<std::string> label;
  } cases[] = {
      {R"({"website":"google-docs","exe":"chrome.exe"})", "Google Docs"},
      {R"({"website":"docs"})", "docs"},
      {R"({"website":"app.slack.com"})", "Slack"},
      {R"({"website":"slack.com"})", "Slack"},
      {R"({"website":"notslack.com"})", "notslack.com"},
      {R"({"website":"example.org"})", "example.org"},
      {R"({"website":"bad host","exe":"C:\\x\\notepad.exe"})", "Notepad"},
      {R"({"exe":"C:\\x\\CODE.EXE"})", "Visual Studio Code"},
      {R"({"exe":"C:\\x\\Tool.Exe"})", "Tool.Exe"},
      {R"({"exe":"C:\\x\\tool.exe"})", "tool"},
      {R"({"exe":"C:\\x\\.exe"})", std::nullopt},
      {R"({"exe":"C:\\x\\tool.exe","appName":"  Word "})", "Word"},
      {R"({"exe":"C:\\x\\winword.exe","appName":"Something"})", "Microsoft Word"},
      {R"({"appName":" Word "})", "Word"},
      {R"({"appName":"  "})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_app_label(entry(c.entry)), c.label) << c.entry;
  EXPECT_EQ(entry_exe_lower(entry(R"({"exe":"C:\\x\\\u00C9DIT.EXE "})")), "\u00E9dit.exe");
}

TEST(AppLabels, LaneCommands) {
  const auto e = entry(R"({"exe":"C:\\x\\slack.exe"})");
  const json identity = *app_identity_for_entry(e);
  EXPECT_EQ(history_app_read_command(identity).dump(),
            R"({"command":"history_app_read","source_app":)" + identity.dump() + "}");
  std::vector<std::uint8_t> icon(65536, 1);
  const auto publish = history_app_publish_command(e, icon);
  ASSERT_TRUE(publish);
  EXPECT_EQ((*publish)["entry"]["name"], "Slack");
  EXPECT_EQ((*publish)["entry"]["icon"], base::base64_encode(icon));
  icon.push_back(1);
  EXPECT_FALSE(history_app_publish_command(e, icon));
  EXPECT_FALSE(history_app_publish_command(e, {}));
  EXPECT_FALSE(history_app_publish_command(entry(R"({"appName":"Slack"})"), std::vector<std::uint8_t>(4, 1)));
}

TEST(LibraryRows, ReadFromEntities) {
  EXPECT_FALSE(read_account_library_row(json{{"entity", "delivery:x"}, {"generation", "1"}}));
  EXPECT_TRUE(read_account_library_row(json{{"entity", "history:x"}, {"generation", "1"}}));
  EXPECT_TRUE(read_account_library_row(json{{"entity", "favorite:x"}, {"generation", "1"}}));
  EXPECT_EQ(read_account_library_row(json{{"entity", "history:x"}, {"generation", 42}})->generation, "42");
  EXPECT_FALSE(read_account_library_row(json{{"entity", "history:x"}, {"generation", -1}}));
  EXPECT_FALSE(read_account_library_row(json{{"entity", "history:x"}, {"generation", 1.5}}));
  EXPECT_FALSE(read_account_library_row(json{{"entity", "history:x"}}));

  const auto row = read_account_library_row(json::parse(R"({
    "entity":"history:abc","generation":"g","text":"hi","logicalCaptureId":"cap","source":"mobile","title":7,
    "platform":"ios","name":"Phone","device_id":"d1","fields":{"sourceApp":{"state":"set","value":"x"}},
    "website":"Bad_Host","occurredAt":"2025-01-01T00:00:00Z"})"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text, "hi");
  EXPECT_FALSE(row->title);
  EXPECT_EQ(row->device, (LibraryDevice{"ios", "Phone", "d1"}));
  EXPECT_EQ(row->source_app->state, "set");
  EXPECT_FALSE(row->website);
  EXPECT_EQ(row->occurred_ms, 1735689600000);
  EXPECT_EQ(history_row_aliases(*row), (std::vector<std::string>{"cap", "abc"}));
}

TEST(LibraryRows, EntrySelectors) {
  const std::string id = "00000000-0000-4000-8000-000000000001";
  const std::vector<std::string> ids{"00000000-0000-4000-8000-000000000001"};
  const auto mine = entry(R"({"id":"00000000-0000-4000-8000-000000000001","journalOwner":"me"})");
  const auto pending = entry(R"({"id":"00000000-0000-4000-8000-000000000001","delivery":{"state":"pending"}})");
  EXPECT_TRUE(entry_matches_ids(std::string("me"), ids, mine));
  EXPECT_FALSE(entry_matches_ids(std::string("other"), ids, mine));  // another account, even with its id listed
  EXPECT_FALSE(entry_matches_ids(std::nullopt, ids, mine));
  EXPECT_FALSE(entry_matches_ids(std::nullopt, ids, pending));
  EXPECT_FALSE(entry_matches_ids(std::string("me"), {}, mine));

  std::size_t skip = 1;
  EXPECT_FALSE(entry_id_step(skip, mine));
  EXPECT_EQ(skip, 0u);
  EXPECT_EQ(entry_id_step(skip, mine), id);

  EXPECT_EQ(read_library_edit(entry(R"({"id":"00000000-0000-4000-8000-000000000001","libraryEditFrom":"history:a"})")),
            (LibraryEdit{id, "history:a", ""}));
  EXPECT_FALSE(read_library_edit(mine));

  const std::vector<std::string> edited{"a", "b"};
  EXPECT_EQ(read_library_edit_outcome(edited, json{{"index", 1}, {"deleted", true}}),
            (LibraryEditOutcome{"b", LibraryEditDeleted{}}));
  EXPECT_EQ(read_library_edit_outcome(edited, json{{"index", 0}, {"text", "new"}}), (LibraryEditOutcome{"a", "new"}));
  EXPECT_FALSE(read_library_edit_outcome(edited, json{{"index", 2}, {"text", "new"}}));
  EXPECT_FALSE(read_library_edit_outcome(edited, json{{"index", -1}, {"text", "new"}}));
  EXPECT_FALSE(read_library_edit_outcome(edited, json{{"index", 0}}));

  const auto recorded = entry(
      R"({"id":"00000000-0000-4000-8000-000000000001","recording":{"file":"00000000-0000-4000-8000-000000000001.wav","accountScope":"acc"}})");
  ASSERT_TRUE(read_account_recording("acc", recorded));
  EXPECT_EQ(read_account_recording("acc", recorded)->first, id);
  EXPECT_FALSE(read_account_recording("other", recorded));
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
