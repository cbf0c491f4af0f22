#include "hub/meetings/records/admission.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings {
namespace {

Admission sample() {
  return Admission{"0f8fad5b-d9cb-469f-a165-70867728950e", "account", "acc", "3", "4", -5, "Europe/Berlin",
                   "Weekly", "call", "direct"};
}

constexpr std::string_view kWritten = R"({
  "meetingId": "0f8fad5b-d9cb-469f-a165-70867728950e",
  "library": "account",
  "accountId": "acc",
  "meetingsEpoch": "3",
  "analyticsEpoch": "4",
  "startedAtMs": -5,
  "displayTimeZone": "Europe/Berlin",
  "title": "Weekly",
  "source": "call",
  "captureOrigin": "direct"
})";

TEST(Admission, ReadsAnyOrderAndWritesTableOrder) {
  EXPECT_EQ(write_admission(sample()), kWritten);
  const std::string_view same[] = {
      kWritten,
      R"({"captureOrigin":"direct","note":{"x":[1]},"source":"call","title":"Weekly","displayTimeZone":"Europe/Berlin",)"
      R"("startedAtMs":-5,"analyticsEpoch":"4","meetingsEpoch":"3","accountId":"acc","library":"account",)"
      R"("meetingId":"0f8fad5b-d9cb-469f-a165-70867728950e"})",
      R"(["0f8fad5b-d9cb-469f-a165-70867728950e","account","acc","3","4",-5,"Europe/Berlin","Weekly","call","direct"])",
  };
  for (auto text : same) {
    auto r = read_admission(text);
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(*r, sample());
  }
  auto upper = read_admission(R"(["0F8FAD5B-D9CB-469F-A165-70867728950E","a","b","1","2",0,"z","t","room","direct"])");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->meeting_id, "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(Admission, Refusals) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"({"meetingId":"m","library":"l","accountId":"a","meetingsEpoch":"1","analyticsEpoch":"2","startedAtMs":1,)"
       R"("displayTimeZone":"z","title":"t","source":"s"})",
       "missing field `captureOrigin` at line 1 column 151"},
      {R"({"meetingId":"m","accountId":"a"})", "missing field `library` at line 1 column 33"},
      {R"({"startedAtMs":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 18"},
      {R"({"startedAtMs":"1"})", "invalid type: string \"1\", expected i64 at line 1 column 18"},
      {R"({"startedAtMs":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 34"},
      {R"({"title":null})", "invalid type: unit value, expected a string at line 1 column 13"},
      {R"({"meetingId":"m","meetingId":"m"})", "duplicate field `meetingId` at line 1 column 28"},
      {R"(["m","l","a","1","2",0,"z","t","room"])",
       "invalid length 9, expected struct Admission with 10 elements at line 1 column 38"},
      {R"(["m","l","a","1","2",0,"z","t","room","direct","x"])", "trailing characters at line 1 column 48"},
      {R"("m")", "invalid type: string \"m\", expected struct Admission at line 1 column 3"},
  };
  for (const auto& c : cases) {
    auto r = read_admission(c.input);
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
}

TEST(Admission, KeysAndFileName) {
  EXPECT_EQ(admission_field_from_key("meetingId"), 0u);
  EXPECT_EQ(admission_field_from_key("captureOrigin"), 9u);
  EXPECT_EQ(admission_field_from_key("MeetingId"), std::nullopt);
  EXPECT_EQ(*admission_file_name("0F8FAD5B-D9CB-469F-A165-70867728950E"),
            "capture-0f8fad5b-d9cb-469f-a165-70867728950e.json");
  for (std::string_view bad : {"../x", "", "0F8FAD5B-D9CB-469F-A165-70867728950E/.."}) {
    EXPECT_FALSE(admission_file_name(bad)) << bad;
  }
}

}  // namespace
}  // namespace zuvo::hub::meetings
