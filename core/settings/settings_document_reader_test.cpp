#include "core/settings/settings_document_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"

namespace zuvo::core::settings {
namespace {

using codec::json_object_get;
using S = SettingsLoadState;

std::string compact(const SettingsValue& value) { return codec::write_settings_json_compact(value); }

std::string member_json(const SettingsValue& document, std::string_view key) {
  const SettingsValue* v = json_object_get(document, key);
  return v ? compact(*v) : "<absent>";
}

const std::string kDefaultPolicy = compact(data_policy_to_value(default_data_policy()));
const std::string kRestrictivePolicy = compact(data_policy_to_value(restrictive_data_policy()));

// A current document with its policy, plus `extra` members.
std::string current(std::string_view extra = "") {
  return "{\"schemaVersion\":10,\"dataPolicy\":" + kDefaultPolicy + std::string(extra) + "}";
}

void expect_unreadable(const std::string& bytes) {
  SettingsReadOutcome out = read_settings_document(bytes);
  EXPECT_EQ(out.state, S::unreadable) << bytes.substr(0, 120);
  EXPECT_EQ(compact(out.stored_document), "{}");
  EXPECT_EQ(out.effective_document, fallback_settings_document());
  EXPECT_EQ(out.schema_version, 0);
  EXPECT_EQ(out.message, std::string(kSettingsUnreadableMessage));
  EXPECT_FALSE(out.write_back);
}

TEST(SettingsLoadStates, NamesAndReadOnly) {
  EXPECT_EQ(settings_load_state_name(S::invalidFields), "invalidFields");
  EXPECT_EQ(settings_load_state_name(S::newerSchema), "newerSchema");
  EXPECT_EQ(static_cast<int>(S::newerSchema), 5);
  EXPECT_TRUE(settings_load_state_is_read_only(S::unreadable));
  EXPECT_TRUE(settings_load_state_is_read_only(S::newerSchema));
  EXPECT_FALSE(settings_load_state_is_read_only(S::invalidFields));
}

TEST(ReadSettingsDocument, NoFileIsFresh) {
  SettingsReadOutcome out = read_settings_document(std::nullopt);
  EXPECT_EQ(out.state, S::fresh);
  EXPECT_EQ(member_json(out.stored_document, "cloudCleanupModelDefaultRevision"), "2");
  EXPECT_EQ(member_json(out.effective_document, "cloudCleanupModelDefaultRevision"), "2");
  EXPECT_EQ(out.message, std::nullopt);
  EXPECT_FALSE(out.write_back);
}

TEST(ReadSettingsDocument, UnusableFiles) {
  std::string big = current();
  big.insert(1, std::string(262'145 - big.size(), ' '));
  ASSERT_EQ(big.size(), 262'145u);
  for (const std::string& bytes : {
           big,
           std::string(),
           std::string("[]"),
           std::string("{\"soundsEnabled\":true,"),
           current(",\"soundsEnabled\":true,\"SoundsEnabled\":true"),
           current(",\"soundsEnabled\":true,\"soundsEnabled\":true"),
           std::string("{\"DataPolicy\":{},\"schemaVersion\":10}"),
           std::string("{\"schemaVersion\":-1}"),
           std::string("{\"schemaVersion\":1.5}"),
           std::string("{\"schemaVersion\":\"10\"}"),
           current(",\"syncLocalEditRevisions\":[]"),
           current(",\"syncLocalEditRevisions\":{\"a\":\"0123456789AB-4def-8123-0123456789ab\"}"),
           current(",\"syncLocalEditRevisions\":{\"a\":\"0123456789ab4def-8123-0123456789abcd\"}"),
           // Schema 8 to 10 with privacy members but no policy.
           std::string("{\"schemaVersion\":9,\"privacyMode\":false}"),
           std::string("{\"schemaVersion\":7,\"privacyMode\":true,\"PrivacyMode\":true}"),
           std::string("{\"schemaVersion\":7,\"privacyModeLocked\":\"yes\"}"),
           std::string("{\"schemaVersion\":9,\"dataPolicy\":" + kDefaultPolicy +
                       ",\"localSttMode\":3}"),
       }) {
    expect_unreadable(bytes);
  }
}

TEST(ReadSettingsDocument, ExactlyTheLimitIsRead) {
  std::string bytes = current();
  bytes.insert(1, std::string(262'144 - bytes.size(), ' '));
  EXPECT_EQ(read_settings_document(bytes).state, S::current);
}

TEST(ReadSettingsDocument, CurrentDocumentIsKeptAsItIs) {
  const std::string bytes = current(
      ",\"cleanupLevel\":\"standard\",\"unknownKey\":[1],"
      "\"syncLocalEditRevisions\":{\"soundsEnabled\":\"0123abcd-4def-8123-abcd-0123456789ab\"}");
  SettingsReadOutcome out = read_settings_document(bytes);
  EXPECT_EQ(out.state, S::current);
  EXPECT_EQ(compact(out.stored_document), bytes);
  EXPECT_EQ(out.effective_document.as_object()->size(), 84u);
  EXPECT_EQ(member_json(out.effective_document, "unknownKey"), "<absent>");
  EXPECT_EQ(out.schema_version, 10);
  EXPECT_EQ(out.message, std::nullopt);
  EXPECT_FALSE(out.write_back);
}

TEST(ReadSettingsDocument, CurrentWithInvalidValues) {
  SettingsReadOutcome out = read_settings_document(current(",\"overlayStyle\":3"));
  EXPECT_EQ(out.state, S::invalidFields);
  EXPECT_EQ(out.invalid_keys, std::vector<std::string>{"overlayStyle"});
  EXPECT_EQ(member_json(out.stored_document, "overlayStyle"), "3");
  EXPECT_EQ(member_json(out.effective_document, "overlayStyle"), "0");
  EXPECT_FALSE(out.write_back);
}

TEST(ReadSettingsDocument, CleanupMarkTakesTheMigrationPath) {
  SettingsReadOutcome out = read_settings_document(current(",\"cleanupLevel\":\"polished\""));
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_TRUE(out.write_back);
  EXPECT_EQ(member_json(out.stored_document, "cleanupLevel"), "\"polished\"");
  EXPECT_EQ(member_json(out.effective_document, "cleanupLevel"), "\"polished\"");
}

TEST(ReadSettingsDocument, RetiredKeysLeaveTheStoredDocument) {
  SettingsReadOutcome out =
      read_settings_document(current(",\"SMARTSPACING\":true,\"soundsEnabled\":false"));
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_TRUE(out.write_back);
  EXPECT_EQ(compact(out.stored_document),
            "{\"schemaVersion\":10,\"dataPolicy\":" + kDefaultPolicy + ",\"soundsEnabled\":false}");
}

TEST(ReadSettingsDocument, NewerSchemaIsLeftUntouched) {
  const std::string bytes =
      "{\"schemaVersion\":11,\"dataPolicy\":" + kDefaultPolicy + ",\"petSize\":1,\"future\":true}";
  SettingsReadOutcome out = read_settings_document(bytes);
  EXPECT_EQ(out.state, S::newerSchema);
  EXPECT_EQ(compact(out.stored_document), bytes);
  EXPECT_EQ(member_json(out.effective_document, "dataPolicy"), kRestrictivePolicy);
  EXPECT_EQ(out.invalid_keys, std::vector<std::string>{"petSize"});
  EXPECT_EQ(out.schema_version, 11);
  EXPECT_EQ(out.message, std::string(kSettingsNewerSchemaMessage));
  EXPECT_FALSE(out.write_back);
}

TEST(ReadSettingsDocument, OverlayStep) {
  SettingsReadOutcome off = read_settings_document("{\"overlayEnabled\":false,\"overlayStyle\":1}");
  EXPECT_EQ(off.state, S::migrated);
  EXPECT_EQ(member_json(off.effective_document, "overlayStyle"), "4");
  EXPECT_EQ(member_json(off.stored_document, "overlayStyle"), "4");
  EXPECT_EQ(member_json(off.stored_document, "overlayEnabled"), "<absent>");
  EXPECT_EQ(member_json(off.stored_document, "schemaVersion"), "10");
  EXPECT_EQ(off.schema_version, 0);

  // Style 3 was dropped: it is no longer reported as invalid once upgraded.
  SettingsReadOutcome on =
      read_settings_document("{\"schemaVersion\":3,\"overlayEnabled\":true,\"overlayStyle\":3}");
  EXPECT_EQ(on.state, S::migrated);
  EXPECT_TRUE(on.invalid_keys.empty());
  EXPECT_EQ(member_json(on.effective_document, "overlayStyle"), "0");
  EXPECT_EQ(member_json(on.stored_document, "overlayStyle"), "0");
  EXPECT_EQ(on.schema_version, 3);

  // From schema 4 on the overlay is not touched.
  SettingsReadOutcome later = read_settings_document("{\"schemaVersion\":4,\"overlayStyle\":3}");
  EXPECT_EQ(later.state, S::invalidFields);
  EXPECT_EQ(member_json(later.stored_document, "overlayStyle"), "3");
}

struct PrivacyCase {
  std::string members;
  std::string processing;
  bool clipboard_access;
  bool locked;
  bool diagnostics_blocked;
  std::string maximum;
  std::string pending;
  bool telemetry;
  bool field_learning;
};

class PrivacyStep : public testing::TestWithParam<PrivacyCase> {};

TEST_P(PrivacyStep, BuildsThePolicy) {
  const PrivacyCase& c = GetParam();
  SettingsReadOutcome out = read_settings_document(
      "{\"schemaVersion\":7,\"telemetryEnabled\":true,\"learnFromFieldEdits\":true" + c.members + "}");
  ASSERT_EQ(out.state, S::migrated) << c.members;
  const std::string policy =
      "{\"processing\":\"" + c.processing + "\",\"clipboardAccess\":" +
      (c.clipboard_access ? "true" : "false") + ",\"clipboardBlockedByPolicy\":" +
      (c.locked ? "true" : "false") + ",\"fieldLearningBlockedByPolicy\":" +
      (c.locked ? "true" : "false") + ",\"diagnosticsBlockedByPolicy\":" +
      (c.diagnostics_blocked ? "true" : "false") + ",\"maximumRetentionDays\":" + c.maximum +
      ",\"pendingRetentionMaximumDays\":" + c.pending + "}";
  EXPECT_EQ(member_json(out.stored_document, "dataPolicy"), policy);
  EXPECT_EQ(member_json(out.effective_document, "dataPolicy"), policy);
  EXPECT_EQ(member_json(out.effective_document, "telemetryEnabled"), c.telemetry ? "true" : "false");
  EXPECT_EQ(member_json(out.effective_document, "learnFromFieldEdits"),
            c.field_learning ? "true" : "false");
  EXPECT_EQ(member_json(out.stored_document, "privacyMode"), "<absent>");
  EXPECT_EQ(member_json(out.stored_document, "privacyModeLocked"), "<absent>");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrivacyStep,
    testing::Values(
        PrivacyCase{"", "None", true, false, false, "null", "null", true, true},
        PrivacyCase{",\"privacyMode\":true", "LocalPreference", false, false, false, "null", "30",
                    false, false},
        PrivacyCase{",\"privacyModeLocked\":true", "EnforcedLocal", false, true, false, "null",
                    "null", true, false},
        PrivacyCase{",\"PRIVACYMODE\":true,\"privacymodelocked\":true", "EnforcedLocal", false, true,
                    true, "30", "30", false, false}));

TEST(ReadSettingsDocument, PrivacyStepSkippedWhenPolicyPresent) {
  SettingsReadOutcome out = read_settings_document(
      "{\"schemaVersion\":7,\"dataPolicy\":" + kRestrictivePolicy + ",\"privacyMode\":false}");
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_EQ(member_json(out.stored_document, "dataPolicy"), kRestrictivePolicy);
  EXPECT_EQ(member_json(out.stored_document, "privacyMode"), "<absent>");
}

TEST(ReadSettingsDocument, PolicyMissingGetsTheDefaultPolicy) {
  SettingsReadOutcome out = read_settings_document("{\"schemaVersion\":9}");
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_EQ(member_json(out.stored_document, "dataPolicy"), kDefaultPolicy);
  EXPECT_EQ(member_json(out.effective_document, "dataPolicy"), kDefaultPolicy);
  // Schema 10 without a policy migrates too.
  SettingsReadOutcome ten = read_settings_document("{\"schemaVersion\":10}");
  EXPECT_EQ(ten.state, S::migrated);
  EXPECT_EQ(member_json(ten.stored_document, "dataPolicy"), kDefaultPolicy);
}

TEST(ReadSettingsDocument, LanguageStep) {
  SettingsReadOutcome out = read_settings_document(
      current(",\"dictationLanguage\":\" de \",\"dashboardLanguagePin\":\"fr\","
              "\"trailingCaptureMs\":0"));
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_EQ(member_json(out.effective_document, "dictationLanguages"), "\"de\"");
  EXPECT_EQ(member_json(out.effective_document, "dashboardLanguagePin"), "null");
  EXPECT_EQ(member_json(out.effective_document, "trailingCaptureMs"), "250");
  EXPECT_EQ(member_json(out.stored_document, "dictationLanguages"), "\"de\"");
  EXPECT_EQ(member_json(out.stored_document, "dashboardLanguagePin"), "null");
  EXPECT_EQ(member_json(out.stored_document, "trailingCaptureMs"), "250");
  EXPECT_EQ(member_json(out.stored_document, "dictationLanguage"), "<absent>");

  // An existing dictationLanguages wins over the old single language.
  SettingsReadOutcome both = read_settings_document(
      current(",\"dictationLanguages\":\"en\",\"dictationLanguage\":\"de\""));
  EXPECT_EQ(member_json(both.effective_document, "dictationLanguages"), "\"en\"");
}

TEST(ReadSettingsDocument, SpeechModelStepPinsBackends) {
  SettingsReadOutcome out = read_settings_document(
      "{\"schemaVersion\":9,\"dataPolicy\":" + kDefaultPolicy + ",\"localSttMode\":\"FAST\"}");
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_EQ(member_json(out.effective_document, "localSttModel"), "\"whisper-base\"");
  EXPECT_EQ(member_json(out.effective_document, "pinBackendOverrides"), "true");
  EXPECT_EQ(compact(out.stored_document),
            "{\"schemaVersion\":10,\"dataPolicy\":" + kDefaultPolicy +
                ",\"pinBackendOverrides\":true,\"localSttModel\":\"whisper-base\","
                "\"cloudSttBackend\":\"\",\"cleanupEngine\":\"auto\",\"translateEngine\":\"auto\","
                "\"cloudCleanupModel\":\"auto\",\"ignoreHardwareRecommendations\":false}");
}

TEST(ReadSettingsDocument, SpeechModelStepPinsOnAChosenEngine) {
  SettingsReadOutcome pinned = read_settings_document(
      "{\"schemaVersion\":9,\"dataPolicy\":" + kDefaultPolicy + ",\"cleanupEngine\":\"cloud\"}");
  EXPECT_EQ(member_json(pinned.effective_document, "pinBackendOverrides"), "true");
  EXPECT_EQ(member_json(pinned.stored_document, "cleanupEngine"), "\"cloud\"");
}

TEST(ReadSettingsDocument, UnpinnedMigrationDropsBackendKeys) {
  SettingsReadOutcome out = read_settings_document(
      "{\"schemaVersion\":9,\"dataPolicy\":" + kDefaultPolicy +
      ",\"cleanupEngine\":\"auto\",\"cloudSttBackend\":\"  \",\"pinBackendOverrides\":true,"
      "\"localAsrMode\":\"accurate\"}");
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_EQ(member_json(out.effective_document, "pinBackendOverrides"), "false");
  EXPECT_EQ(compact(out.stored_document),
            "{\"schemaVersion\":10,\"dataPolicy\":" + kDefaultPolicy +
                ",\"pinBackendOverrides\":false}");
}

TEST(ReadSettingsDocument, MicrophonesObjectDropsMicPriority) {
  SettingsReadOutcome out = read_settings_document(
      "{\"schemaVersion\":9,\"dataPolicy\":" + kDefaultPolicy +
      ",\"micPriority\":[],\"microphones\":{\"mode\":\"Automatic\"}}");
  EXPECT_EQ(out.state, S::migrated);
  EXPECT_EQ(member_json(out.stored_document, "micPriority"), "<absent>");
  EXPECT_EQ(member_json(out.stored_document, "microphones"), "{\"mode\":\"Automatic\"}");
}

TEST(ReadSettingsDocument, MigratedInvalidMemberStaysAsTheFileHadIt) {
  SettingsReadOutcome out = read_settings_document(
      "{\"schemaVersion\":9,\"dataPolicy\":" + kDefaultPolicy + ",\"petSize\":\"big\",\"x\":1}");
  EXPECT_EQ(out.state, S::invalidFields);
  EXPECT_TRUE(out.write_back);
  EXPECT_EQ(member_json(out.stored_document, "petSize"), "\"big\"");
  EXPECT_EQ(member_json(out.stored_document, "x"), "1");
  EXPECT_EQ(member_json(out.effective_document, "petSize"), "192");
}

TEST(LocalEditRevisions, ReadInMemberOrder) {
  auto doc = codec::read_settings_json(
      "{\"syncLocalEditRevisions\":{\"b\":\"0123abcd-4def-8123-abcd-0123456789ab\","
      "\"a\":\"ffffffff-ffff-ffff-ffff-ffffffffffff\"}}");
  ASSERT_TRUE(doc.has_value());
  auto pairs = read_local_edit_revisions(*doc);
  ASSERT_TRUE(pairs.has_value());
  EXPECT_EQ(*pairs, (std::vector<LocalEditRevision>{
                        {"b", "0123abcd-4def-8123-abcd-0123456789ab"},
                        {"a", "ffffffff-ffff-ffff-ffff-ffffffffffff"}}));
  EXPECT_TRUE(read_local_edit_revisions(SettingsValue::array())->empty());
  auto bad = read_local_edit_revisions(*codec::read_settings_json("{\"syncLocalEditRevisions\":null}"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, "invalid_local_edit_revisions");
}

TEST(RetiredKeys, ThirtyMatchedIgnoringAsciiCase) {
  EXPECT_EQ(retired_settings_keys().size(), 30u);
  EXPECT_TRUE(is_retired_settings_key("PRIVACYMODE"));
  EXPECT_TRUE(is_retired_settings_key("automaticupdatesenabled"));
  EXPECT_FALSE(is_retired_settings_key("privacyMode2"));
  EXPECT_FALSE(is_retired_settings_key("dictationLanguage"));
  for (const SettingDefault& row : settings_defaults()) {
    EXPECT_FALSE(is_retired_settings_key(row.key)) << row.key;
  }
}

}  // namespace
}  // namespace zuvo::core::settings
