#include "core/settings/data_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"

namespace zuvo::core::settings {
namespace {

using C = DataPolicyErrorClass;

SettingsValue parse(std::string_view text) {
  auto value = codec::read_settings_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(SettingsValue());
}

std::string compact(const SettingsValue& value) { return codec::write_settings_json_compact(value); }

// A valid policy body with `extra` spliced in after the flags.
std::string policy_text(std::string_view processing, std::string_view extra = "") {
  return std::string("{\"processing\":") + std::string(processing) +
         ",\"clipboardAccess\":true,\"clipboardBlockedByPolicy\":false,"
         "\"fieldLearningBlockedByPolicy\":false,\"diagnosticsBlockedByPolicy\":false" +
         std::string(extra) + "}";
}

TEST(DataPolicyForms, SettingsMemberFormIsExact) {
  EXPECT_EQ(compact(data_policy_to_value(default_data_policy())),
            "{\"processing\":\"None\",\"clipboardAccess\":true,\"clipboardBlockedByPolicy\":false,"
            "\"fieldLearningBlockedByPolicy\":false,\"diagnosticsBlockedByPolicy\":false,"
            "\"maximumRetentionDays\":null,\"pendingRetentionMaximumDays\":null}");
  EXPECT_EQ(compact(data_policy_to_value(restrictive_data_policy())),
            "{\"processing\":\"EnforcedLocal\",\"clipboardAccess\":false,"
            "\"clipboardBlockedByPolicy\":true,\"fieldLearningBlockedByPolicy\":true,"
            "\"diagnosticsBlockedByPolicy\":true,\"maximumRetentionDays\":30,"
            "\"pendingRetentionMaximumDays\":null}");
}

TEST(DataPolicyForms, RecordsReadBackToThemselves) {
  DataPolicy pending = default_data_policy();
  pending.processing = DataPolicyProcessing::LocalPreference;
  pending.pending_retention_maximum_days = 30;
  for (const DataPolicy& policy : {default_data_policy(), restrictive_data_policy(), pending}) {
    EXPECT_EQ(data_policy_from_value(data_policy_to_value(policy)), policy);
  }
}

TEST(DataPolicyForms, OlderFormIsExactAndReadsBack) {
  EXPECT_EQ(data_policy_to_older_json(default_data_policy()),
            "{\"clipboardAccess\":true,\"clipboardBlockedByPolicy\":false,"
            "\"fieldLearningBlockedByPolicy\":false,\"diagnosticsBlockedByPolicy\":false}");
  DataPolicy restrictive = restrictive_data_policy();
  std::string older = data_policy_to_older_json(restrictive);
  EXPECT_EQ(older,
            "{\"clipboardAccess\":false,\"clipboardBlockedByPolicy\":true,"
            "\"fieldLearningBlockedByPolicy\":true,\"diagnosticsBlockedByPolicy\":true,"
            "\"maximumRetentionDays\":30}");
  // The older form carries no processing and no pending retention.
  restrictive.processing = DataPolicyProcessing::None;
  EXPECT_EQ(data_policy_from_older_json(older), restrictive);
}

struct ReadCase {
  std::string text;
  std::optional<DataPolicyError> error;  // nullopt: accepted
};

class DataPolicyRead : public testing::TestWithParam<ReadCase> {};

TEST_P(DataPolicyRead, FirstRefusalWins) {
  auto read = data_policy_from_value(parse(GetParam().text));
  if (GetParam().error) {
    ASSERT_FALSE(read.has_value()) << GetParam().text;
    EXPECT_EQ(read.error(), *GetParam().error) << GetParam().text;
  } else {
    EXPECT_TRUE(read.has_value()) << GetParam().text << " " << read.error().code;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataPolicyRead,
    testing::Values(
        ReadCase{policy_text("\"None\""), std::nullopt},
        ReadCase{policy_text("\"enforcedlocal\""), std::nullopt},
        ReadCase{policy_text("\"ENFORCEDLOCAL\""), std::nullopt},
        ReadCase{policy_text("2"), std::nullopt},
        ReadCase{policy_text("3"), DataPolicyError{C::unsupported, "processing"}},
        ReadCase{policy_text("2.0"), DataPolicyError{C::unsupported, "processing"}},
        ReadCase{policy_text("\"local\""), DataPolicyError{C::unsupported, "processing"}},
        ReadCase{"{\"clipboardAccess\":true}", DataPolicyError{C::invalid, "processing"}},
        ReadCase{"[]", DataPolicyError{C::invalid, "object"}},
        ReadCase{"{\"processing\":\"None\",\"clipboardAccess\":true}",
                 DataPolicyError{C::invalid, "bool_member"}},
        ReadCase{policy_text("\"None\"", ",\"clipboardAccess\":1"), DataPolicyError{C::malformed, "members"}},
        ReadCase{policy_text("\"None\"", ",\"ClipboardAccess\":true"),
                 DataPolicyError{C::malformed, "members"}},
        ReadCase{policy_text("\"None\"", ",\"x\":[[{\"a\":1,\"A\":2}]]"),
                 DataPolicyError{C::malformed, "members"}},
        ReadCase{policy_text("\"None\"", ",\"x\":{\"\xC3\x84\":1,\"\xC3\xA4\":2}"),
                 DataPolicyError{C::malformed, "members"}},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":30"), std::nullopt},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":null"), std::nullopt},
        ReadCase{policy_text("\"None\"", ",\"pendingRetentionMaximumDays\":30"), std::nullopt},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":31"),
                 DataPolicyError{C::unsupported, "retention"}},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":30.0"),
                 DataPolicyError{C::invalid, "retention_type"}},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":\"30\""),
                 DataPolicyError{C::invalid, "retention_type"}},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":-1"),
                 DataPolicyError{C::invalid, "retention_range"}},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":2147483648"),
                 DataPolicyError{C::invalid, "retention_range"}},
        ReadCase{policy_text("\"None\"", ",\"maximumRetentionDays\":99999999999999999999"),
                 DataPolicyError{C::invalid, "retention_range"}},
        // Both retention members are read before either value is judged.
        ReadCase{policy_text("\"None\"",
                             ",\"maximumRetentionDays\":31,\"pendingRetentionMaximumDays\":-1"),
                 DataPolicyError{C::invalid, "retention_range"}},
        ReadCase{policy_text("\"None\"", ",\"other\":\"ignored\""), std::nullopt}));

TEST(DataPolicyRead, ProcessingIsWrittenBackCanonically) {
  auto read = data_policy_from_value(parse(policy_text("\"enforcedLOCAL\"")));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->processing, DataPolicyProcessing::EnforcedLocal);
  EXPECT_EQ(*json_object_get(data_policy_to_value(*read), "processing")->as_string(),
            "EnforcedLocal");
}

TEST(DataPolicyOlderRead, Refusals) {
  const std::string valid = data_policy_to_older_json(default_data_policy());
  EXPECT_TRUE(data_policy_from_older_json(valid + " \r\n").has_value());
  struct Case {
    std::string bytes;
    DataPolicyError error;
  };
  for (const Case& c : {
           Case{"", {C::malformed, "members"}},
           Case{std::string(262'145, ' '), {C::malformed, "members"}},
           Case{"{\"clipboardAccess\":true,\"clipboardAccess\":true}", {C::malformed, "members"}},
           Case{valid + " {}", {C::malformed, "members"}},
           Case{"{\"clipboardAccess\":tru}", {C::malformed, "members"}},
           Case{"[true]", {C::invalid, "object"}},
           Case{"{\"clipboardAccess\":true}", {C::invalid, "bool_member"}},
           Case{valid.substr(0, valid.size() - 1) + ",\"maximumRetentionDays\":\"x\"}",
                {C::invalid, "retention_type"}},
       }) {
    auto read = data_policy_from_older_json(c.bytes);
    ASSERT_FALSE(read.has_value()) << c.bytes.substr(0, 80);
    EXPECT_EQ(read.error(), c.error) << c.bytes.substr(0, 80);
  }
}

TEST(SettingsDocumentNames, Checks) {
  struct Case {
    std::string text;
    std::optional<DataPolicyError> error;
  };
  for (const Case& c : {
           Case{"{\"dataPolicy\":1,\"schemaVersion\":10}", std::nullopt},
           Case{"{\"DataPolicy\":{}}", DataPolicyError{C::malformed, "noncanonical_member"}},
           Case{"{\"schemaversion\":10}", DataPolicyError{C::malformed, "noncanonical_member"}},
           Case{"{\"dataPolicyBackup\":1}", std::nullopt},
           Case{"{\"a\":1,\"A\":2}", DataPolicyError{C::malformed, "members"}},
           Case{"{\"a\":1,\"a\":2}", DataPolicyError{C::malformed, "members"}},
           // Names deeper than the top level are only checked inside dataPolicy.
           Case{"{\"x\":{\"a\":1,\"A\":2}}", std::nullopt},
           Case{"{\"dataPolicy\":{\"y\":[{\"a\":1,\"A\":2}]}}", DataPolicyError{C::malformed, "members"}},
           Case{"[]", DataPolicyError{C::invalid, "object"}},
       }) {
    auto r = check_settings_document_names(parse(c.text));
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.text;
      EXPECT_EQ(r.error(), *c.error) << c.text;
    } else {
      EXPECT_TRUE(r.has_value()) << c.text;
    }
  }
}

TEST(DiagnosticsStateOfFile, Table) {
  using S = DiagnosticsState;
  const std::string blocked =
      codec::write_settings_json_compact(data_policy_to_value(restrictive_data_policy()));
  const std::string open =
      codec::write_settings_json_compact(data_policy_to_value(default_data_policy()));
  struct Case {
    std::string bytes;
    DiagnosticsState state;
  };
  for (const Case& c : {
           Case{"{}", S::Permitted},
           Case{"not json", S::Undetermined},
           Case{"[]", S::Undetermined},
           Case{"{\"a\":1,\"A\":1}", S::Undetermined},
           Case{"{\"schemaVersion\":9}", S::Permitted},
           Case{"{\"schemaVersion\":9,\"privacyMode\":false}", S::Undetermined},
           Case{"{\"schemaVersion\":5,\"privacyModeLocked\":true}", S::Restricted},
           Case{"{\"schemaVersion\":5,\"privacyMode\":\"true\"}", S::Undetermined},
           Case{"{\"schemaVersion\":5,\"PRIVACYMODE\":false}", S::Permitted},
           Case{"{\"soundsEnabled\":true}", S::Permitted},
           Case{"{\"schemaVersion\":11}", S::Undetermined},
           Case{"{\"schemaVersion\":10.0}", S::Undetermined},
           Case{"{\"schemaVersion\":10,\"dataPolicy\":" + blocked + "}", S::Restricted},
           Case{"{\"schemaVersion\":10,\"dataPolicy\":" + open + "}", S::Permitted},
           Case{"{\"schemaVersion\":10,\"dataPolicy\":null}", S::Undetermined},
           Case{std::string(262'145, ' '), S::Undetermined},
       }) {
    EXPECT_EQ(settings_json_diagnostics_state(c.bytes), c.state) << c.bytes.substr(0, 80);
    EXPECT_EQ(settings_json_diagnostics_permitted(c.bytes), c.state == S::Permitted);
  }
}

TEST(LacksPolicyMembers, Table) {
  EXPECT_TRUE(settings_json_lacks_policy_members(parse("{\"schemaVersion\":8}")));
  EXPECT_TRUE(settings_json_lacks_policy_members(parse("{\"schemaVersion\":10}")));
  EXPECT_FALSE(settings_json_lacks_policy_members(parse("{\"schemaVersion\":7}")));
  EXPECT_FALSE(settings_json_lacks_policy_members(parse("{\"schemaVersion\":11}")));
  EXPECT_FALSE(settings_json_lacks_policy_members(parse("{\"schemaVersion\":9.0}")));
  EXPECT_FALSE(settings_json_lacks_policy_members(parse("{}")));
  EXPECT_FALSE(settings_json_lacks_policy_members(parse("{\"schemaVersion\":9,\"PrivacyModeLocked\":1}")));
  EXPECT_FALSE(settings_json_lacks_policy_members(parse("[]")));
}

}  // namespace
}  // namespace zuvo::core::settings
