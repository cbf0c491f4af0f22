#include "hub/meetings/records/meetings_settings.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings {
namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
};

constexpr std::string_view kDefaultWritten = R"({
  "cloudChoice": {
    "autoCloud": null,
    "since": null,
    "authorization": null
  },
  "hasSeenConsent": false,
  "callNotice": null,
  "calendarBannerSnoozedUntil": 0,
  "summaryTimes": false,
  "callNamesChoice": null,
  "autoJoin": false,
  "aiApps": false,
  "siteSwitches": [],
  "keepAudio": null,
  "snapshots": false,
  "callVideo": false,
  "liveTranscript": null,
  "transcriptKeptOpen": false,
  "neverAskApps": [],
  "autoRecord": false,
  "autoRecordApps": null
})";

TEST(SettingsFile, EmptyFormsAreTheDefaults) {
  for (std::string_view text : {"{}", "[]", " {\"unknown\":{\"a\":[null]}} ", R"({"cloudChoice":{}})"}) {
    auto r = read_settings_file(text);
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(*r, SettingsFile{}) << text;
  }
  EXPECT_EQ(write_settings_file(SettingsFile{}), kDefaultWritten);
  EXPECT_EQ(*read_settings_file(kDefaultWritten), SettingsFile{});
}

TEST(SettingsFile, ValuesReadAndRoundTrip) {
  auto r = read_settings_file(
      R"({"callNotice":null,"calendarBannerSnoozedUntil":-7,"neverAskApps":["b","a","b"],"autoRecordApps":[],)"
      R"("siteSwitches":["zoom","googleMeet"],"cloudChoice":{"autoCloud":true,"since":1.5,)"
      R"("authorization":{"accountId":"acc","loginBinding":"lb","since":1}}})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(r->call_notice.has_value());
  EXPECT_EQ(r->calendar_banner_snoozed_until, -7);
  EXPECT_EQ(r->never_ask_apps, (std::set<std::string>{"a", "b"}));
  ASSERT_TRUE(r->auto_record_apps.has_value());
  EXPECT_TRUE(r->auto_record_apps->empty());
  EXPECT_EQ(r->site_switches, (std::vector<std::string>{"zoom", "googleMeet"}));
  ASSERT_TRUE(r->cloud_choice.authorization.has_value());
  EXPECT_EQ(r->cloud_choice.authorization->since, 1.0);
  const std::string written = write_settings_file(*r);
  EXPECT_NE(written.find("\"neverAskApps\": [\n    \"a\",\n    \"b\"\n  ]"), std::string::npos) << written;
  EXPECT_NE(written.find("\"autoRecordApps\": []"), std::string::npos) << written;
  EXPECT_EQ(*read_settings_file(written), *r);

  // Array form: three values set the first three fields.
  auto three = read_settings_file(R"([{"autoCloud":false},true,true])");
  ASSERT_TRUE(three) << three.error().text();
  EXPECT_EQ(three->cloud_choice.auto_cloud.value(), false);
  EXPECT_TRUE(three->has_seen_consent);
  EXPECT_EQ(three->call_notice.value(), true);
  EXPECT_FALSE(three->auto_join);
}

TEST(SettingsFile, Refusals) {
  const Case cases[] = {
      {R"({"cloudChoice":null})", "invalid type: unit value, expected struct CloudChoice at line 1 column 19"},
      {R"({"autoJoin":null})", "invalid type: unit value, expected a boolean at line 1 column 16"},
      {R"({"calendarBannerSnoozedUntil":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 33"},
      {R"({"aiApps":true,"aiApps":true})", "duplicate field `aiApps` at line 1 column 23"},
      {R"({"cloudChoice":{"authorization":{"accountId":"a","since":1}}})",
       "missing field `loginBinding` at line 1 column 59"},
      {R"({"cloudChoice":{"authorization":["a","b"]}})",
       "invalid length 2, expected struct Authorization with 3 elements at line 1 column 41"},
      {R"({"cloudChoice":5})", "invalid type: integer `5`, expected struct CloudChoice at line 1 column 16"},
      {R"([{},false,null,0,false,null,false,false,[],null,false,false,null,false,[],false,null,1])",
       "trailing characters at line 1 column 86"},
      {R"("x")", "invalid type: string \"x\", expected struct SettingsFile at line 1 column 3"},
      {R"({} {})", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    auto r = read_settings_file(c.input);
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
  EXPECT_EQ(read_cloud_choice("[null,null,null,1]").error().text(), "trailing characters at line 1 column 17");
  EXPECT_EQ(read_authorization(R"({"accountId":"a","since":1})").error().text(),
            "missing field `loginBinding` at line 1 column 27");
}

TEST(SettingsFile, FieldPositions) {
  EXPECT_EQ(settings_file_field_from_key("cloudChoice"), 0u);
  EXPECT_EQ(settings_file_field_from_key("neverAskApps"), 14u);
  EXPECT_EQ(settings_file_field_from_key("autoRecordApps"), 16u);
  EXPECT_EQ(settings_file_field_from_key("AutoRecordApps"), 17u);
}

TEST(MeetingConsent, ReadsAndWrites) {
  auto least = read_meeting_consent(R"({"consentVersion":2,"cloudAsr":true,"startedAt":100})");
  ASSERT_TRUE(least) << least.error().text();
  EXPECT_EQ(least->started_at, 100.0);
  EXPECT_FALSE(least->started_minus_since || least->account_id || least->login_binding);
  EXPECT_EQ(*read_meeting_consent(R"([2,true,100,null,null,null])"), *least);
  EXPECT_EQ(write_meeting_consent(*least),
            "{\n  \"consentVersion\": 2,\n  \"cloudAsr\": true,\n  \"startedAt\": 100.0,\n"
            "  \"startedMinusSince\": null,\n  \"accountId\": null,\n  \"loginBinding\": null\n}");
  MeetingConsent full{2, true, 10.25, -0.5, "acc", "lb"};
  EXPECT_EQ(*read_meeting_consent(write_meeting_consent(full)), full);
  EXPECT_EQ(no_consent(), (MeetingConsent{2, false, 0, std::nullopt, std::nullopt, std::nullopt}));

  const Case cases[] = {
      {R"({"consentVersion":2,"cloudAsr":true})", "missing field `startedAt` at line 1 column 36"},
      {R"([2,true,100])", "invalid length 3, expected struct MeetingConsent with 6 elements at line 1 column 12"},
      {R"({"consentVersion":2.0})", "invalid type: floating point `2.0`, expected i64 at line 1 column 21"},
      {R"({"cloudAsr":null})", "invalid type: unit value, expected a boolean at line 1 column 16"},
  };
  for (const auto& c : cases) {
    auto r = read_meeting_consent(c.input);
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace zuvo::hub::meetings
