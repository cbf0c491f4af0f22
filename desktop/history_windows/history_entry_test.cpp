#include "desktop/history_windows/history_entry.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "desktop/history_windows/entry_json.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;

constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

std::string text_of(const json& v) { return compact_json_text(v).value_or("<invalid>"); }
json parse(const std::string& text) { return parse_json_text(text).value(); }

NewHistoryEntry basic() {
  NewHistoryEntry in;
  in.id = kId;
  in.text = "hello world";
  in.created_at_ms = 1'700'000'000'123;
  in.seconds = 2.5;
  in.delivery.kind = InitialDelivery::Kind::delivered_posted;
  return in;
}

TEST(HistoryEntryWriter, ExactText) {
  struct Case {
    std::string name;
    NewHistoryEntry in;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({"basic", basic(),
                   R"({"appName":null,"chars":11,"date":"2023-11-14T22:13:20.123+00:00",)"
                   R"("delivery":{"state":"deliveredPosted","updatedAt":"2023-11-14T22:13:20.123+00:00"},)"
                   R"("engine":null,"exe":null,"id":"0f8fad5b-d9cb-469f-a165-70867728950e","seconds":2.5,)"
                   R"("text":"hello world","usageSecondsAtCapture":2.5,"usageWordsAtCapture":2,"words":2})"});
  {
    NewHistoryEntry in = basic();
    in.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    in.text = "  a\u00e9b   c\n d ";
    in.utc_offset_minutes = 840;
    in.seconds = -3;
    in.engine = "cloud";
    in.app_name = "Notes";
    in.exe = "notes.exe";
    in.delivery = {InitialDelivery::Kind::not_inserted, "secureField"};
    in.journal = JournalStamp{"acct", "prod", true};
    in.library = "account";
    in.raw_transcript = "raw words";
    cases.push_back({"everything", in,
                     R"({"appName":"Notes","chars":13,"cloudJournalEligible":true,"date":"2023-11-15T12:13:20.123+14:00",)"
                     R"("delivery":{"reason":"secureField","state":"notInserted","updatedAt":"2023-11-15T12:13:20.123+14:00"},)"
                     R"("engine":"cloud","exe":"notes.exe","id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                     R"("journalEnvironment":"prod","journalOwner":"acct","library":"account","seconds":0.0,)"
                     "\"text\":\"  a\u00e9b   c\\n d \","
                     R"("transcriptOrigin":{"cleanedTranscriptAtCapture":)"
                     "\"  a\u00e9b   c\\n d \","
                     R"("rawTranscript":"raw words"},"usageSecondsAtCapture":0.0,"usageWordsAtCapture":3,"words":3})"});
  }
  for (const auto& c : cases) {
    auto entry = write_history_entry_json(c.in);
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(text_of(*entry), c.text) << c.name;
  }
}

TEST(HistoryEntryWriter, MemberRules) {
  NewHistoryEntry in = basic();
  in.id = std::string(kId).substr(0, 35);
  EXPECT_FALSE(write_history_entry_json(in));

  struct Offset {
    std::int32_t minutes;
    const char* suffix;
  };
  for (auto [minutes, suffix] : {Offset{0, "+00:00"}, Offset{840, "+14:00"}, Offset{1500, "+18:00"},
                                 Offset{-2000, "-18:00"}, Offset{-90, "-01:30"}}) {
    in = basic();
    in.utc_offset_minutes = minutes;
    EXPECT_TRUE(write_history_entry_json(in)->at("date").get<std::string>().ends_with(suffix)) << minutes;
  }
  struct Seconds {
    double given;
    json stored;
  };
  for (const auto& [given, stored] :
       {Seconds{0, 0.0}, Seconds{-1, 0.0}, Seconds{std::nan(""), 0.0},
        Seconds{std::numeric_limits<double>::infinity(), nullptr}, Seconds{1.25, 1.25}}) {
    in = basic();
    in.seconds = given;
    auto entry = write_history_entry_json(in);
    EXPECT_EQ(entry->at("seconds"), stored) << given;
    EXPECT_EQ(entry->at("usageSecondsAtCapture"), stored) << given;
  }
  in = basic();
  in.raw_transcript = "   ";
  EXPECT_FALSE(write_history_entry_json(in)->contains("transcriptOrigin"));
  in.text = "\xF0\x9F\x98\x80";  // one emoji
  EXPECT_EQ(write_history_entry_json(in)->at("chars"), 2);
}

TEST(HistoryEntryReaders, Table) {
  const std::string id = kId;
  const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  struct Case {
    std::string name;
    std::string entry;
    std::string id;
    std::int64_t words;
    std::optional<DeliveryState> state;
    std::optional<HistoryRecordingRef> recording;
    bool requires_local;
  };
  const Case cases[] = {
      {"upper id, stored words", R"({"id":")" + upper + R"(","text":"a b c d","words":7})", id, 7, std::nullopt,
       std::nullopt, false},
      {"only Id", R"({"Id":")" + id + R"("})", "", 0, std::nullopt, std::nullopt, false},
      {"fractional words", R"({"id":")" + id + R"(","text":"a b c","words":2.5})", id, 3, std::nullopt,
       std::nullopt, false},
      {"unknown state", R"({"id":")" + id + R"(","delivery":{"state":"teleported"}})", id, 0, DeliveryState::other,
       std::nullopt, false},
      {"state not a string", R"({"id":")" + id + R"(","delivery":{"state":3}})", id, 0, std::nullopt, std::nullopt,
       false},
      {"recording", R"({"id":")" + id + R"(","recording":{"file":")" + upper + R"(.wav","sampleRate":8000}})", id, 0,
       std::nullopt, HistoryRecordingRef{upper + ".wav", 8000, std::nullopt}, true},
      {"recording in lower case", R"({"id":")" + id + R"(","recording":{"file":")" + id + R"(.wav"}})", id, 0,
       std::nullopt, std::nullopt, true},
      {"recording not local", R"({"id":")" + id + R"(","recording":{"file":")" + upper +
                                  R"(.wav","sampleRate":-1,"accountScope":"a","requiresLocal":false}})",
       id, 0, std::nullopt, HistoryRecordingRef{upper + ".wav", 16000, "a"}, false},
  };
  for (const auto& c : cases) {
    const json entry = parse(c.entry);
    EXPECT_EQ(history_json_id(entry), c.id) << c.name;
    EXPECT_EQ(history_json_words(entry), c.words) << c.name;
    EXPECT_EQ(history_json_delivery_state(entry), c.state) << c.name;
    EXPECT_EQ(history_json_recording(entry), c.recording) << c.name;
    EXPECT_EQ(history_json_requires_local(entry), c.requires_local) << c.name;
    EXPECT_EQ(history_entry_is_valid(entry).has_value(), !c.id.empty()) << c.name;
  }
  const json e = parse(R"({"id":")" + id +
                       R"(","date":"2024-01-01T00:00:00.5Z","exe":"  ","translateTarget":"",)"
                       R"("transcriptOrigin":{"rawTranscript":"hi","unavailableReason":null},)"
                       R"("delivery":{"state":"uncertain","reason":"r","attentionDismissed":true},"librarySaved":1})");
  EXPECT_EQ(history_json_date_ms(e), 1'704'067'200'500);
  EXPECT_FALSE(history_json_exe(e));
  EXPECT_FALSE(history_json_translate_target(e));
  EXPECT_EQ(history_json_raw_transcript(e), "hi");
  EXPECT_TRUE(history_json_attention_dismissed(e));
  EXPECT_FALSE(history_json_library_saved(e));
  EXPECT_EQ(history_json_delivery_details(e), (DeliveryDetails{"r", std::nullopt, DeliveryState::uncertain}));
}

TEST(HistoryEntrySetters, ChangeOneMemberAndKeepTheRest) {
  json e = parse(R"({"id":")" + std::string(kId) + R"(","unknownFromNewerBuild":{"x":1},"engine":"old"})");
  set_history_text(e, "two words", std::nullopt);
  EXPECT_EQ(e["words"], 2);
  EXPECT_EQ(e["chars"], 9);
  EXPECT_EQ(e["engine"], "old");
  set_history_text(e, "x", "new");
  EXPECT_EQ(e["engine"], "new");
  set_history_translate_target(e, "de");
  EXPECT_EQ(e["translateTarget"], "de");
  set_history_translate_target(e, "");
  EXPECT_FALSE(e.contains("translateTarget"));
  set_history_website(e, "Example.com");
  EXPECT_FALSE(e.contains("website"));
  set_history_website(e, "docs.example-site.com");
  EXPECT_EQ(e["website"], "docs.example-site.com");
  write_history_recording(e, std::nullopt);
  EXPECT_EQ(text_of(e["recording"]),
            R"({"accountScope":null,"file":"0F8FAD5B-D9CB-469F-A165-70867728950E.wav","requiresLocal":true,)"
            R"("sampleRate":16000})");
  write_history_recording(e, RecordingDetails{200000, "acct", false});
  EXPECT_EQ(e["recording"]["sampleRate"], 16000);
  EXPECT_FALSE(history_json_requires_local(e));
  merge_cleanup_into_transcript_origin(e, json{{"cleanupApplied", true}});
  EXPECT_EQ(text_of(e["transcriptOrigin"]), R"({"cleanupApplied":true,"rawTranscript":""})");
  merge_cleanup_into_transcript_origin(e, json{{"cleanupReason", nullptr}});
  EXPECT_EQ(text_of(e["transcriptOrigin"]), R"({"cleanupApplied":true,"cleanupReason":null,"rawTranscript":""})");
  EXPECT_EQ(e["unknownFromNewerBuild"], json({{"x", 1}}));

  adopt_account_library(e);
  EXPECT_FALSE(e.contains("library"));
  e["journalOwner"] = "acct";
  e["journalEnvironment"] = nullptr;
  adopt_account_library(e);
  EXPECT_EQ(e["library"], "account");
  e["libraryEditFrom"] = "before";
  clear_library_edit_from(e);
  EXPECT_FALSE(e.contains("libraryEditFrom"));
}

TEST(HistoryEntrySetters, ComparisonsKeepTheLastFiveAndSkipMalformedOnes) {
  json e = parse(R"({"id":")" + std::string(kId) +
                 R"(","transcriptionComparisons":[5,{"id":"a","date":"d","text":"t","route":"r","elapsedMs":1,)"
                 R"("extra":true,"model":null},{"id":"b","date":"d","text":"t","route":"r"}]})");
  auto list = history_json_comparisons(e);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (Comparison{"a", "d", "t", std::nullopt, "r", 1, std::nullopt}));
  for (int i = 0; i < 5; ++i) append_history_comparison(e, {std::to_string(i), "d", "t", "m", "local", 9, "x"});
  list = history_json_comparisons(e);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.front().id, "0");
  EXPECT_EQ(text_of(e["transcriptionComparisons"][0]),
            R"({"cleanupLabel":"x","date":"d","elapsedMs":9,"id":"0","model":"m","route":"local","text":"t"})");
  EXPECT_EQ(text_of(comparison_json({"a", "d", "t", std::nullopt, "r", 1, std::nullopt})),
            R"({"date":"d","elapsedMs":1,"id":"a","model":null,"route":"r","text":"t"})");
}

TEST(HistoryEntryText, Measures) {
  EXPECT_EQ(count_words("one  two\n three"), 3);
  EXPECT_EQ(count_words("a\u3000b\u00a0c"), 3);
  EXPECT_EQ(count_words(""), 0);
  EXPECT_EQ(utf16_units("caf\u00e9"), 4);
  EXPECT_TRUE(is_blank(" \t\u2003"));
  EXPECT_FALSE(is_blank(" x "));
  EXPECT_TRUE(is_valid_host_name("a-b.c"));
  EXPECT_FALSE(is_valid_host_name("-a.c"));
  EXPECT_FALSE(is_valid_host_name("a..c"));
  EXPECT_FALSE(is_valid_host_name(std::string(64, 'a')));
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
