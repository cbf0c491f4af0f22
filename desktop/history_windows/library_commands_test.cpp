#include "desktop/history_windows/library_commands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/test_rows.h"

namespace zuvo::desktop::history_windows {
namespace {

using nlohmann::json;

json parse(const std::string& text) { return parse_json_text(text).value(); }
std::string text_of(const json& value) { return compact_json_text(value).value_or("<invalid>"); }

// An entry dated 2025-03-01T10:00:00+02:00 with `members` added.
HistoryEntry entry(const std::string& members) {
  return parse(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T10:00:00+02:00")" +
               (members.empty() ? std::string() : "," + members) + "}");
}

json finalization(const HistoryEntry& e) {
  auto command = finalize_text_command(e, 7, 9, std::nullopt, std::nullopt);
  return command ? (*command)["finalization"] : json(nullptr);
}

TEST(FinalizeTextCommand, WholeCommandInByteOrder) {
  const auto e = entry(
      R"("text":"Hello there","seconds":1.5,"exe":"C:\\Apps\\Code.exe","website":"docs.example.com",)"
      R"("delivery":{"state":"deliveredPosted"},"transcriptOrigin":{"rawTranscript":"  hello there  "})");
  const auto command = finalize_text_command(e, 12, 3, "Europe/Berlin", SourceDevice{"dev-1", "Desk PC"});
  ASSERT_TRUE(command);
  EXPECT_EQ(text_of(*command),
            R"({"command":"finalize_text","finalization":{"analytics_epoch":"3",)"
            R"("capture_device":{"device_id":"dev-1","name":"Desk PC","platform":"windows"},)"
            R"("capture_id":"0f8fad5b-d9cb-469f-a165-70867728950e","capture_identity_verified":true,)"
            R"("capture_timezone":"Europe/Berlin","clock_uncertain":false,"history_collection_epoch":"12",)"
            R"("history_provenance":null,)"
            R"("intervals":[{"end_frame":"24000","sample_rate":16000,"start_frame":"0"}],)"
            R"("occurred_at":"2025-03-01T08:00:00.000Z","original_text":"  hello there  ","source":"direct",)"
            R"("target":{"identity":"code.exe","identity_strength":"basename","kind":"platform_app",)"
            R"("platform":"windows"},"text":"Hello there","usage_provenance":null,"website":"docs.example.com"}})");
}

TEST(FinalizeTextCommand, BareEntryGetsDefaults) {
  const auto f = finalization(entry(""));
  EXPECT_EQ(f["text"], "");
  EXPECT_EQ(f["target"], json({{"kind", "unknown"}}));
  EXPECT_TRUE(f["capture_timezone"].is_null());
  EXPECT_TRUE(f["intervals"].is_null());
  EXPECT_FALSE(f.contains("capture_device"));
  EXPECT_FALSE(f.contains("original_text"));
  EXPECT_FALSE(f.contains("website"));
}

TEST(FinalizeTextCommand, NeedsAnRfc3339Date) {
  for (const char* text : {R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","text":"a"})",
                           R"({"date":"2025-03-01 10:00:00","text":"a"})", R"({"date":1740816000,"text":"a"})"}) {
    EXPECT_FALSE(finalize_text_command(parse(text), 1, 1, std::nullopt, std::nullopt)) << text;
  }
  EXPECT_FALSE(finalize_text_command(json::array(), 1, 1, std::nullopt, std::nullopt));
}

TEST(FinalizeTextCommand, FramesFromSeconds) {
  struct Case {
    std::string seconds;
    json intervals;
  } cases[] = {
      {"1.5", json::array({{{"end_frame", "24000"}, {"sample_rate", 16000}, {"start_frame", "0"}}})},
      {"2", json::array({{{"end_frame", "32000"}, {"sample_rate", 16000}, {"start_frame", "0"}}})},
      {"0.0001", json::array({{{"end_frame", "2"}, {"sample_rate", 16000}, {"start_frame", "0"}}})},
      {"1e30", json::array({{{"end_frame", "18446744073709551615"}, {"sample_rate", 16000}, {"start_frame", "0"}}})},
      {"0.00003", nullptr},  // 0.48 frames
      {"0", nullptr},
      {"-3", nullptr},
      {"\"1.5\"", nullptr},
      {"null", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(finalization(entry(R"("seconds":)" + c.seconds))["intervals"], c.intervals) << c.seconds;
  }
  EXPECT_TRUE(finalization(entry(""))["intervals"].is_null());
}

TEST(FinalizeTextCommand, CaptureIdIsTheLowerCaseUuidOrEmpty) {
  EXPECT_EQ(finalization(entry(""))["capture_id"], "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(finalization(parse(R"({"id":"take-1","date":"2025-03-01T10:00:00Z"})"))["capture_id"], "");
  EXPECT_EQ(finalization(parse(R"({"id":42,"date":"2025-03-01T10:00:00Z"})"))["capture_id"], "");
}

TEST(FinalizeTextCommand, OriginalTextOnlyForSettledVisibleTakes) {
  const std::string raw = R"("transcriptOrigin":{"rawTranscript":"um hi"})";
  struct Case {
    std::string members;
    bool sent;
  } cases[] = {
      {R"("text":"Hi",)" + raw, true},
      {R"("text":"Hi","delivery":{"state":"uncertain"},)" + raw, true},
      {R"("text":"Hi","delivery":{"state":"pending"},)" + raw, false},
      {R"("text":"Hi","delivery":{"state":"attempting"},)" + raw, false},
      {R"("text":"Hi","delivery":{"state":"notInserted","reason":"secureField"},)" + raw, false},
      {R"("text":"Hi","delivery":{"state":"notInserted","reason":"targetPrivacyUnconfirmed"},)" + raw, false},
      {R"("text":"Hi","delivery":{"state":"notInserted","reason":"targetPrivacyUnconfirmed",)"
       R"("localRecoveryDisposition":"explicit_ordinary_v1"},)" + raw,
       true},
      {R"("text":"",)" + raw, false},
      {R"("text":5,)" + raw, false},
      {raw, false},
      {R"("text":"Hi","transcriptOrigin":{"rawTranscript":"   "})", false},
      {R"("text":"Hi","transcriptOrigin":{"rawTranscript":"um","unavailableReason":"expired"})", false},
      {R"("text":"Hi","transcriptOrigin":{"rawTranscript":"um","unavailableReason":null})", true},
      {R"("text":"Hi","transcriptOrigin":{"rawTranscript":7})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(finalization(entry(c.members)).contains("original_text"), c.sent) << c.members;
  }
}

TEST(FinalizeTextCommand, WebsiteOnlyWhenAValidHostName) {
  struct Case {
    std::string website;
    bool sent;
  } cases[] = {
      {R"("mail.example.org")", true}, {R"("localhost")", true},  {R"("-bad.example.org")", false},
      {R"("a..b")", false},            {R"("")", false},           {"17", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(finalization(entry(R"("website":)" + c.website)).contains("website"), c.sent) << c.website;
  }
}

// A library page: a history row with a capture id, a second row without a text and a favourite.
json page(const std::string& epoch = R"("e5")") {
  return parse(R"({"collection_epoch":)" + epoch + R"(,"entities":[)"
               R"({"entity":"history:abc","generation":"4","text":"old text","tombstone":false,)"
               R"("logicalCaptureId":"0F8FAD5B-D9CB-469F-A165-70867728950E"},)"
               R"({"entity":"history:dead","generation":"2","text":"gone","tombstone":true},)"
               R"({"entity":"history:notext","generation":"1","tombstone":false},)"
               R"({"entity":"favorite:f1","generation":"3","text":"fav","tombstone":false,)"
               R"("logicalCaptureId":"11111111-1111-4111-8111-111111111111"}]})");
}

TEST(LibraryTextEdit, UpdateCommand) {
  const auto edit = library_text_edit_command(page(), "library:history:abc", "old text", "new text");
  ASSERT_EQ(edit.kind, LibraryTextEdit::Kind::command);
  EXPECT_EQ(text_of(edit.command),
            R"({"command":"mutate_batch","edits":[{"collection_epoch":"e5","mutation":{"collection":"history",)"
            R"("entity":"history:abc","fields":[{"id":"text","value":{"state":"value","value":"new text"}}],)"
            R"("generation":"4","kind":"update","provenance":{"origin":"explicit-user"}}}]})");
  const auto favorite = library_text_edit_command(page(), "library:favorite:f1", "fav", "star");
  ASSERT_EQ(favorite.kind, LibraryTextEdit::Kind::command);
  EXPECT_EQ(favorite.command["edits"][0]["mutation"]["collection"], "favorites");
}

TEST(LibraryTextEdit, Outcomes) {
  using Kind = LibraryTextEdit::Kind;
  struct Case {
    std::string name;
    json page;
    std::string key, from, text;
    Kind kind;
  } cases[] = {
      {"not a library key", page(), "0f8fad5b-d9cb-469f-a165-70867728950e", "old text", "x", Kind::missing},
      {"no such row", page(), "library:history:zzz", "old text", "x", Kind::missing},
      {"key differs in case", page(), "library:HISTORY:abc", "old text", "x", Kind::missing},
      {"tombstoned row", page(), "library:history:dead", "gone", "x", Kind::missing},
      {"row without text", page(), "library:history:notext", "", "x", Kind::missing},
      {"edited elsewhere", page(), "library:history:abc", "older", "x", Kind::changed},
      {"edited elsewhere to the new text", page(), "library:history:abc", "older", "old text", Kind::changed},
      {"empty new text", page(), "library:history:abc", "old text", "", Kind::unchanged},
      {"same text", page(), "library:history:abc", "old text", "old text", Kind::unchanged},
      {"numeric epoch", page("5"), "library:history:abc", "old text", "x", Kind::missing},
      {"no epoch", parse(R"({"entities":[{"entity":"history:abc","generation":"4","text":"old text",)"
                         R"("tombstone":false}]})"),
       "library:history:abc", "old text", "x", Kind::missing},
      {"page not an object", json::array(), "library:history:abc", "old text", "x", Kind::missing},
  };
  for (const auto& c : cases) {
    const auto edit = library_text_edit_command(c.page, c.key, c.from, c.text);
    EXPECT_EQ(edit.kind, c.kind) << c.name;
    EXPECT_TRUE(edit.command.is_null()) << c.name;
  }
}

TEST(LibraryDeleteForKey, Outcomes) {
  using Kind = LibraryDelete::Kind;
  struct Case {
    std::string name;
    json page;
    std::string key;
    bool assume_gone;
    Kind kind;
    std::string entity;
  } cases[] = {
      {"library key", page(), "library:history:abc", false, Kind::command, "history:abc"},
      {"local id through the capture id", page(), "0f8fad5b-d9cb-469f-a165-70867728950e", false, Kind::command,
       "history:abc"},
      {"local id through the entity key", page(), "ABC", false, Kind::command, "history:abc"},
      {"favourite by library key", page(), "library:favorite:f1", false, Kind::command, "favorite:f1"},
      {"favourite never through its alias", page(), "11111111-1111-4111-8111-111111111111", true, Kind::gone, ""},
      {"unknown library key, assumed gone", page(), "library:history:zzz", true, Kind::gone, ""},
      {"unknown library key", page(), "library:history:zzz", false, Kind::not_found, ""},
      {"unknown local id", page(), "22222222-2222-4222-8222-222222222222", false, Kind::not_found, ""},
      {"no entities", parse(R"({"collection_epoch":"e5"})"), "library:history:abc", true, Kind::gone, ""},
      // The row is there but no command can be built: never "gone", whatever the caller assumes.
      {"numeric epoch", page("5"), "library:history:abc", true, Kind::not_found, ""},
  };
  for (const auto& c : cases) {
    const auto outcome = library_delete_for_key(c.page, c.key, c.assume_gone);
    EXPECT_EQ(outcome.kind, c.kind) << c.name;
    if (c.kind != Kind::command) continue;
    EXPECT_EQ(outcome.command["edits"][0]["mutation"]["entity"], c.entity) << c.name;
  }
  EXPECT_EQ(text_of(library_delete_for_key(page(), "library:history:abc", false).command),
            R"({"command":"mutate_batch","edits":[{"collection_epoch":"e5","mutation":{"collection":"history",)"
            R"("entity":"history:abc","fields":[],"generation":"4","kind":"delete",)"
            R"("provenance":{"origin":"explicit-user"}}}]})");
}

TEST(LibraryKeyForLocalId, MatchesAliasesIgnoringCase) {
  EXPECT_EQ(library_key_for_local_id(page(), "0f8fad5b-d9cb-469f-a165-70867728950e"), "library:history:abc");
  EXPECT_EQ(library_key_for_local_id(page(), "0F8FAD5B-d9cb-469f-A165-70867728950E"), "library:history:abc");
  EXPECT_EQ(library_key_for_local_id(page(), "Abc"), "library:history:abc");
  EXPECT_FALSE(library_key_for_local_id(page(), "11111111-1111-4111-8111-111111111111"));  // a favourite
  EXPECT_FALSE(library_key_for_local_id(page(), "dead"));                                   // a tombstone
  EXPECT_FALSE(library_key_for_local_id(json(nullptr), "abc"));
}

AccountLibraryRow library_row(std::string entity, std::optional<std::string> text,
                              std::optional<std::string> capture_id = std::nullopt) {
  AccountLibraryRow row;
  row.entity = std::move(entity);
  row.generation = "1";
  row.text = std::move(text);
  row.capture_id = std::move(capture_id);
  return row;
}

TEST(LibraryRowText, FirstRowOfTheKeyDecides) {
  const std::vector<AccountLibraryRow> rows{library_row("history:a", std::nullopt), library_row("history:a", "later"),
                                            library_row("history:b", "")};
  EXPECT_EQ(library_row_text(rows, "library:history:a"), std::nullopt);
  EXPECT_EQ(library_row_text(rows, "library:history:b"), "");
  EXPECT_EQ(library_row_text(rows, "library:history:c"), std::nullopt);
  EXPECT_EQ(library_row_text(rows, "history:b"), std::nullopt);
}

TEST(LibraryRowInKeySet, AliasesForHistoryRowsKeysForAll) {
  const AccountLibraryRow history = library_row("history:Abc", std::nullopt, "CAP-1");
  const AccountLibraryRow favorite = library_row("favorite:F1", std::nullopt, "cap-2");
  struct Case {
    const AccountLibraryRow* row;
    std::set<std::string> keys;
    bool named;
  } cases[] = {
      {&history, {"cap-1"}, true},
      {&history, {"abc"}, true},
      {&history, {"library:history:abc"}, true},
      {&history, {"CAP-1"}, false},  // the set holds lower-case texts
      {&history, {"history:abc"}, false},
      {&favorite, {"cap-2"}, false},
      {&favorite, {"library:favorite:f1"}, true},
      {&history, {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(library_row_in_key_set(*c.row, c.keys), c.named) << c.row->entity << " " << c.keys.size();
  }
}

TEST(ProjectCommand, Shape) {
  EXPECT_EQ(text_of(project_command("history")), R"({"collection":"history","command":"project"})");
}

TEST(MarkEntryLibrarySaved, SetsTheFlagAndDropsTheSealedCopy) {
  HistoryRows rows{test::row(1, 3, R"("librarySaved":false,"text":"a")"), test::locked_row(2), test::row(3, 1)};
  rows[0].sealed_copy = json::object();
  EXPECT_TRUE(mark_entry_library_saved(rows, test::id_of(1)));
  EXPECT_EQ(rows[0].entry["librarySaved"], true);
  EXPECT_FALSE(rows[0].sealed_copy);
  EXPECT_EQ(rows[0].entry["text"], "a");

  auto upper = *history_id_upper(test::id_of(3));
  rows[2].sealed_copy = json::object();
  EXPECT_TRUE(mark_entry_library_saved(rows, upper));
  EXPECT_EQ(rows[2].entry["librarySaved"], true);

  EXPECT_FALSE(mark_entry_library_saved(rows, test::id_of(2)));  // locked
  EXPECT_TRUE(rows[1].sealed_copy);
  EXPECT_FALSE(mark_entry_library_saved(rows, test::id_of(4)));  // not there
  EXPECT_FALSE(mark_entry_library_saved(rows, "not-a-uuid"));
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
