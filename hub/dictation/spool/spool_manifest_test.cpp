#include "hub/dictation/spool/spool_manifest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/atomic_file.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation {
namespace {

constexpr std::string_view kSession = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr std::string_view kLeast =
    R"({"version":1,"session":"0F8FAD5B-D9CB-469F-A165-70867728950E","started_at":12.5,"sample_rate":16000})";
constexpr std::string_view kLeastWritten =
    R"({"version":1,"session":"0F8FAD5B-D9CB-469F-A165-70867728950E","take_id":null,"started_at":12.5,)"
    R"("sample_rate":16000,"account_scope":null,"environment":null,"requires_local":false,"language":null,)"
    R"("translate_target":null,"cloud_route":null,"lead_in_bytes":0,"ended":false,"truncated":false,"discarded":false})";

Manifest least() {
  Manifest m;
  m.version = 1;
  m.session = kSession;
  m.started_at = 12.5;
  m.sample_rate = 16000;
  return m;
}

TEST(SpoolManifest, ReadsTheLeastFormsAsDefaults) {
  const std::string_view same[] = {
      kLeast,
      R"({"device":{"x":[1]},"take_id":null,"sample_rate":16000,"started_at":12.5,"version":1,)"
      R"("session":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
      R"([1,"0F8FAD5B-D9CB-469F-A165-70867728950E",null,12.5,16000])",
      R"([1,"0F8FAD5B-D9CB-469F-A165-70867728950E",null,12.5,16000,null,null,false])",
  };
  for (auto text : same) {
    auto r = read_spool_manifest(text);
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(*r, least()) << text;
  }
  EXPECT_EQ(write_spool_manifest_text(least()), kLeastWritten);
}

TEST(SpoolManifest, RefusesWhatTheRulesRefuse) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"({"version":1,"session":"s","started_at":1,"sample_rate":16000.0})",
       "invalid type: floating point `16000.0`, expected u32 at line 1 column 63"},
      {R"({"version":1,"session":"s","started_at":1,"sample_rate":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 66"},
      {R"({"version":1,"session":"s","started_at":1,"sample_rate":8000,"ended":true,"ended":false})",
       "duplicate field `ended` at line 1 column 81"},
      {R"({"version":1,"session":"s","started_at":1,"sample_rate":8000,"ended":null})",
       "invalid type: unit value, expected a boolean at line 1 column 73"},
      {R"({"version":1,"session":"s","started_at":1,"sample_rate":8000,"lead_in_bytes":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 79"},
      {R"({"session":"s","started_at":1})", "missing field `version` at line 1 column 30"},
      {R"({"version":1,"session":"s","sample_rate":8000})", "missing field `started_at` at line 1 column 46"},
      {R"([1,"s",null,1])", "invalid length 4, expected struct Manifest with 15 elements at line 1 column 14"},
      {R"([1,"s",null,1,8000,null,null,false,null,null,null,0,false,false,false,1])",
       "trailing characters at line 1 column 71"},
      {R"(true)", "invalid type: boolean `true`, expected struct Manifest at line 1 column 4"},
  };
  for (const auto& c : cases) {
    auto r = read_spool_manifest(c.input);
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
}

TEST(SpoolManifest, FullRecordRoundTripsAndNonFiniteStartIsNull) {
  Manifest m = least();
  m.take_id = "t1";
  m.account_scope = "acc";
  m.environment = "prod";
  m.requires_local = true;
  m.language = "en";
  m.translate_target = "de";
  m.cloud_route = "realtime";
  m.lead_in_bytes = 18446744073709551615ull;
  m.ended = m.truncated = m.discarded = true;
  EXPECT_EQ(*read_spool_manifest(write_spool_manifest_text(m)), m);

  m.started_at = std::numeric_limits<double>::infinity();
  const std::string text = write_spool_manifest_text(m);
  EXPECT_NE(text.find(R"("started_at":null)"), std::string::npos);
  // What the writer writes reads back: the start is then unknown, not the file lost.
  auto back = read_spool_manifest(text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_FALSE(back->started_at.has_value());
}

TEST(SpoolManifest, FieldPositions) {
  EXPECT_EQ(manifest_field_from_key("version"), 0u);
  EXPECT_EQ(manifest_field_from_key("take_id"), 2u);
  EXPECT_EQ(manifest_field_from_key("discarded"), 14u);
  EXPECT_EQ(manifest_field_from_key("Version"), 15u);
  EXPECT_EQ(manifest_field_from_key(""), 15u);
}

TEST(SpoolManifest, FileIsWrittenOnlyForCanonicalSessions) {
  testing::TempDir dir;
  Manifest m = least();
  ASSERT_TRUE(write_spool_manifest(dir.path(), m));
  auto text = base::read_file(dir.path() / (std::string(kSession) + ".json"), 1 << 16);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, kLeastWritten);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string(kSession) + ".json.tmp")));

  for (std::string_view bad : {"0f8fad5b-d9cb-469f-a165-70867728950e", "../../escape", "",
                               "0F8FAD5B-D9CB-469F-A165-70867728950E.", "0F8FAD5BXD9CB-469F-A165-70867728950E"}) {
    m.session = bad;
    // A lower-case session still reads as a record; only the spool refuses it.
    EXPECT_TRUE(read_spool_manifest(write_spool_manifest_text(m)));
    auto s = write_spool_manifest(dir.path(), m);
    ASSERT_FALSE(s) << bad;
    EXPECT_EQ(s.error().code, "invalid_value");
    EXPECT_EQ(s.error().message, "session is not a canonical UUID");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace zuvo::hub::dictation
