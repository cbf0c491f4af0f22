#include "core/settings/settings_document.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"

namespace zuvo::core::settings {
namespace {

using codec::json_object_get;

SettingsValue parse(std::string_view text) {
  auto value = codec::read_settings_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(SettingsValue());
}

std::string compact(const SettingsValue& value) { return codec::write_settings_json_compact(value); }

std::string member_json(const SettingsValue& document, std::string_view key) {
  const SettingsValue* v = json_object_get(document, key);
  return v ? compact(*v) : "<absent>";
}

std::vector<std::string> keys_of(const SettingsValue& document) {
  std::vector<std::string> keys;
  for (const auto& m : *document.as_object()) keys.push_back(m.name);
  return keys;
}

std::vector<std::string> table_keys() {
  std::vector<std::string> keys;
  for (const SettingDefault& row : settings_defaults()) keys.emplace_back(row.key);
  return keys;
}

TEST(SettingsDefaults, TableHas84DistinctKeys) {
  auto keys = table_keys();
  ASSERT_EQ(keys.size(), 84u);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(settings_defaults().front().key, "smartCapitalize");
  EXPECT_EQ(settings_defaults().back().key, "commandTriggerWord");
}

TEST(SettingsDefaults, SpotChecks) {
  struct Case {
    std::size_t index;  // table row, counted from 1
    std::string_view key;
    std::string json;
  };
  const std::string default_policy = compact(data_policy_to_value(default_data_policy()));
  for (const Case& c : {
           Case{1, "smartCapitalize", "true"},
           Case{5, "petSize", "192"},
           Case{7, "petPositions", "{}"},
           Case{16, "mediaPauseEnabled", "null"},
           Case{29, "cleanupLevel", "\"standard\""},
           Case{31, "styleInstructions", "\"\""},
           Case{35, "cloudCleanupModelDefaultRevision", "0"},
           Case{48, "dataPolicy", default_policy},
           Case{49, "microphones", "null"},
           Case{50, "micPriority", "[]"},
           Case{51, "localHotkeyVk", "165"},
           Case{53, "localHotkeyLabel", "\"Right Alt\""},
           Case{66, "quickInsertHotkeyModifiers", "3"},
           Case{69, "readAloudHotkeyModifiers", "6"},
           Case{71, "readAloudVoice", "\"Adrian\""},
           Case{73, "readAloudSpeed", "1"},
           Case{80, "onboardingLanguages", "null"},
           Case{84, "commandTriggerWord", "\"\""},
       }) {
    const SettingDefault& row = settings_defaults()[c.index - 1];
    EXPECT_EQ(row.key, c.key);
    EXPECT_EQ(compact(settings_default_value(row)), c.json) << c.key;
    EXPECT_TRUE(setting_value_is_valid(row, settings_default_value(row))) << c.key;
  }
}

TEST(SettingsDefaults, EveryDefaultMeetsItsOwnRule) {
  for (const SettingDefault& row : settings_defaults()) {
    EXPECT_TRUE(setting_value_is_valid(row, settings_default_value(row))) << row.key;
  }
}

TEST(SettingsDefaults, LookupIsExact) {
  EXPECT_EQ(settings_default_for_key("soundsEnabled"), &settings_defaults()[2]);
  EXPECT_EQ(settings_default_for_key("SoundsEnabled"), nullptr);
  EXPECT_EQ(settings_default_for_key(""), nullptr);
  EXPECT_EQ(settings_default_for_key("syncLocalEditRevisions"), nullptr);
}

struct ValidityCase {
  std::string_view key;
  std::string json;
  bool valid;
};

class SettingValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P(SettingValidity, Rule) {
  const SettingDefault* row = settings_default_for_key(GetParam().key);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(setting_value_is_valid(*row, parse(GetParam().json)), GetParam().valid)
      << GetParam().key << " = " << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingValidity,
    testing::Values(
        ValidityCase{"soundsEnabled", "null", false},
        ValidityCase{"soundsEnabled", "1", false},
        ValidityCase{"mediaPauseEnabled", "null", true},
        ValidityCase{"mediaPauseEnabled", "false", true},
        ValidityCase{"overlayStyle", "3", false},
        ValidityCase{"overlayStyle", "5", true},
        ValidityCase{"petSize", "192.0", false},
        ValidityCase{"petSize", "256", true},
        ValidityCase{"petSize", "200", false},
        ValidityCase{"lastNonPetOverlayStyle", "4", false},
        ValidityCase{"trailingCaptureMs", "1000", true},
        ValidityCase{"trailingCaptureMs", "1001", false},
        ValidityCase{"cloudCleanupModelDefaultRevision", "-1", false},
        ValidityCase{"cloudCleanupModelDefaultRevision", "2147483647", true},
        ValidityCase{"cloudCleanupModelDefaultRevision", "2147483648", false},
        ValidityCase{"localHotkeyVk", "255", true},
        ValidityCase{"localHotkeyVk", "256", false},
        ValidityCase{"localHotkeyVk", "-0", false},
        ValidityCase{"quickInsertHotkeyModifiers", "16", false},
        ValidityCase{"retentionDays", "4000000000", true},
        ValidityCase{"retentionDays", "4294967296", false},
        ValidityCase{"retentionDays", "1e3", false},
        ValidityCase{"readAloudSpeed", "1e400", false},
        ValidityCase{"readAloudSpeed", "0.75", true},
        ValidityCase{"readAloudSpeed", "\"1\"", false},
        ValidityCase{"appearance", "\"Dark\"", false},
        ValidityCase{"appearance", "\"dark\"", true},
        ValidityCase{"chineseScript", "\"\"", true},
        ValidityCase{"chineseScript", "\"zh-hans\"", false},
        ValidityCase{"askZuvoPlace", "null", true},
        ValidityCase{"askZuvoPlace", "\"top\"", true},
        ValidityCase{"askZuvoPlace", "\"left\"", false},
        ValidityCase{"dashboardLanguagePin", "null", true},
        ValidityCase{"dictationLanguages", "null", false},
        ValidityCase{"onboardingLanguages", "[\"en\",\"de\"]", true},
        ValidityCase{"onboardingLanguages", "[\"en\",1]", false},
        ValidityCase{"localHotkeyBindings", "[{\"vk\":300}]", false},
        ValidityCase{"localHotkeyBindings", "[{\"label\":\"x\",\"other\":[1]}]", true},
        ValidityCase{"localHotkeyBindings", "[{\"vk\":65,\"sides\":65536}]", false},
        ValidityCase{"localHotkeyBindings", "[{\"vk\":300,\"vk\":65}]", true},
        ValidityCase{"localHotkeyBindings", "[{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]", false},
        ValidityCase{"petPositions", "{\"a\":{\"x\":1.5,\"y\":-2}}", true},
        ValidityCase{"petPositions", "{\"a\":{\"x\":1e999}}", false},
        ValidityCase{"petPositions", "{\"a\":1}", false},
        ValidityCase{"microphones", "null", true},
        ValidityCase{"microphones", "{\"mode\":1}", true},
        ValidityCase{"microphones", "{\"mode\":\"custom\"}", true},
        ValidityCase{"microphones", "{\"mode\":2}", false},
        ValidityCase{"microphones", "{\"order\":[]}", true},
        ValidityCase{"microphones", "{\"order\":[\"a\"]}", false},
        ValidityCase{"microphones", "{\"order\":[\"a\"],\"devices\":{\"b\":{}}}", false},
        ValidityCase{"microphones", "{\"order\":[\"a\",\"a\"],\"devices\":{\"a\":{}}}", false},
        ValidityCase{"microphones",
                     "{\"order\":[\"a\"],\"devices\":{\"a\":{\"warmth\":\"minute\","
                     "\"knownChannels\":64,\"channel\":null}}}",
                     true},
        ValidityCase{"microphones", "{\"devices\":{\"a\":{\"channel\":64}}}", false},
        ValidityCase{"microphones", "{\"devices\":{\"a\":{\"warmth\":\"Hour\"}}}", false},
        ValidityCase{"microphones", "{\"migratedWarmth\":0}", false},
        ValidityCase{"micPriority", "[{\"id\":null,\"name\":\"Mic\",\"keepWarm\":true}]", true},
        ValidityCase{"micPriority", "[{\"keepWarm\":1}]", false},
        ValidityCase{"micPriority", "null", false},
        ValidityCase{"dataPolicy", "null", false},
        ValidityCase{"dataPolicy", "{}", false}));

TEST(SettingValidity, TextLengthsCountUtf16Units) {
  const SettingDefault& language = *settings_default_for_key("dictationLanguages");
  // U+1F600 is two UTF-16 units: 2048 of them are exactly the limit.
  std::string emoji;
  for (int i = 0; i < 2048; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_TRUE(setting_value_is_valid(language, SettingsValue::string(emoji)));
  EXPECT_FALSE(setting_value_is_valid(language, SettingsValue::string(emoji + "a")));
  // styleInstructions also counts bytes: 2048 two-byte characters pass, one more fails.
  const SettingDefault& style = *settings_default_for_key("styleInstructions");
  std::string umlauts;
  for (int i = 0; i < 2048; ++i) umlauts += "\xC3\xA4";
  EXPECT_TRUE(setting_value_is_valid(style, SettingsValue::string(umlauts)));
  EXPECT_FALSE(setting_value_is_valid(style, SettingsValue::string(umlauts + "a")));
}

TEST(NormaliseSettings, NonObjectsAndEmptyGiveDefaults) {
  for (std::string_view text : {"[]", "\"text\"", "{}"}) {
    NormalisedSettings n = normalise_settings_document(parse(text));
    EXPECT_EQ(keys_of(n.document), table_keys()) << text;
    EXPECT_TRUE(n.invalid_keys.empty()) << text;
    EXPECT_EQ(member_json(n.document, "cloudCleanupModelDefaultRevision"), "0");
  }
}

TEST(NormaliseSettings, InvalidValuesGetSafeValuesAndAreListedInTableOrder) {
  NormalisedSettings n = normalise_settings_document(parse(
      "{\"dataPolicy\":null,\"extra\":1,\"productAnalyticsEnabled\":\"yes\",\"overlayStyle\":3,"
      "\"petSize\":192.0,\"appearance\":\"Dark\",\"localHotkeyVk\":256,"
      "\"quickInsertHotkeyModifiers\":16,\"readAloudSpeed\":1e400,\"cleanupLevel\":\"extra\","
      "\"soundsEnabled\":false,\"microphones\":{\"order\":[\"x\"]}}"));
  EXPECT_EQ(keys_of(n.document), table_keys());
  EXPECT_EQ(n.invalid_keys,
            (std::vector<std::string>{"petSize", "overlayStyle", "appearance", "cleanupLevel",
                                      "productAnalyticsEnabled", "dataPolicy", "microphones",
                                      "localHotkeyVk", "quickInsertHotkeyModifiers",
                                      "readAloudSpeed"}));
  EXPECT_EQ(member_json(n.document, "petSize"), "192");
  EXPECT_EQ(member_json(n.document, "overlayStyle"), "0");
  EXPECT_EQ(member_json(n.document, "appearance"), "\"system\"");
  EXPECT_EQ(member_json(n.document, "cleanupLevel"), "\"standard\"");
  EXPECT_EQ(member_json(n.document, "productAnalyticsEnabled"), "false");
  EXPECT_EQ(member_json(n.document, "dataPolicy"),
            compact(data_policy_to_value(restrictive_data_policy())));
  EXPECT_EQ(member_json(n.document, "microphones"), "null");
  EXPECT_EQ(member_json(n.document, "localHotkeyVk"), "165");
  EXPECT_EQ(member_json(n.document, "quickInsertHotkeyModifiers"), "3");
  EXPECT_EQ(member_json(n.document, "readAloudSpeed"), "1");
  EXPECT_EQ(member_json(n.document, "soundsEnabled"), "false");
  EXPECT_EQ(member_json(n.document, "extra"), "<absent>");
}

TEST(NormaliseSettings, ValidValuesKeepTheirTextAndFirstMemberWins) {
  NormalisedSettings n = normalise_settings_document(
      parse("{\"soundsEnabled\":false,\"soundsEnabled\":true,\"overlayStyle\":5,"
            "\"readAloudSpeed\":1.50,\"cleanupLevel\":\"light\"}"));
  EXPECT_TRUE(n.invalid_keys.empty());
  EXPECT_EQ(member_json(n.document, "soundsEnabled"), "false");
  EXPECT_EQ(member_json(n.document, "overlayStyle"), "5");
  EXPECT_EQ(member_json(n.document, "readAloudSpeed"), "1.50");
  EXPECT_EQ(member_json(n.document, "cleanupLevel"), "\"light\"");
}

TEST(SettingsDocuments, FreshAndFallback) {
  SettingsValue fresh = fresh_settings_document();
  EXPECT_EQ(keys_of(fresh), table_keys());
  EXPECT_EQ(member_json(fresh, "cloudCleanupModelDefaultRevision"), "2");
  EXPECT_EQ(member_json(fresh, "productAnalyticsEnabled"), "true");

  SettingsValue fallback = fallback_settings_document();
  EXPECT_EQ(keys_of(fallback), table_keys());
  EXPECT_EQ(member_json(fallback, "cloudCleanupModelDefaultRevision"), "0");
  EXPECT_EQ(member_json(fallback, "productAnalyticsEnabled"), "false");
  EXPECT_EQ(member_json(fallback, "dataPolicy"),
            compact(data_policy_to_value(restrictive_data_policy())));
}

TEST(SettingsNames, CleanupLevelAndAppearance) {
  EXPECT_EQ(normalise_cleanup_level("polished"), "polished");
  EXPECT_EQ(normalise_cleanup_level("light"), "light");
  EXPECT_EQ(normalise_cleanup_level("Light"), "standard");
  EXPECT_EQ(normalise_cleanup_level(std::nullopt), "standard");
  EXPECT_EQ(normalise_appearance(" Dark "), "dark");
  EXPECT_EQ(normalise_appearance("\tLIGHT\n"), "light");
  EXPECT_EQ(normalise_appearance("darker"), "system");
  EXPECT_EQ(normalise_appearance(""), "system");
  EXPECT_EQ(normalise_appearance(std::nullopt), "system");
}

TEST(SettingsNames, DeveloperBuildKeys) {
  int count = 0;
  for (const SettingDefault& row : settings_defaults()) count += is_developer_build_key(row.key);
  EXPECT_EQ(count, 10);
  EXPECT_TRUE(is_developer_build_key("commandTriggerWord"));
  EXPECT_FALSE(is_developer_build_key("CommandTriggerWord"));
  EXPECT_FALSE(is_developer_build_key("telemetryEnabled"));
}

TEST(PolicyLocks, BlockedFlagsTurnSettingsOff) {
  SettingsValue document = fresh_settings_document();
  codec::json_object_set(document, "learnFromFieldEdits", SettingsValue::boolean(true));
  DataPolicy only_learning = default_data_policy();
  only_learning.field_learning_blocked_by_policy = true;
  codec::json_object_set(document, "dataPolicy", data_policy_to_value(only_learning));
  EXPECT_EQ(apply_policy_locks(document), only_learning);
  EXPECT_EQ(member_json(document, "learnFromFieldEdits"), "false");
  EXPECT_EQ(member_json(document, "telemetryEnabled"), "true");

  codec::json_object_set(document, "dataPolicy", data_policy_to_value(restrictive_data_policy()));
  EXPECT_EQ(apply_policy_locks(document), restrictive_data_policy());
  EXPECT_EQ(member_json(document, "telemetryEnabled"), "false");
}

TEST(PolicyLocks, MissingOrRefusedPolicyLeavesDocumentAlone) {
  for (std::string_view text : {"{\"telemetryEnabled\":true}",
                                "{\"telemetryEnabled\":true,\"dataPolicy\":{\"processing\":7}}",
                                "[1]"}) {
    SettingsValue document = parse(text);
    const SettingsValue before = document;
    EXPECT_EQ(apply_policy_locks(document), std::nullopt) << text;
    EXPECT_EQ(document, before) << text;
  }
}

TEST(StoredProductAnalyticsChoice, Table) {
  EXPECT_EQ(stored_product_analytics_choice("not json"), 2);
  EXPECT_EQ(stored_product_analytics_choice(""), 2);
  EXPECT_EQ(stored_product_analytics_choice("{}"), 1);
  EXPECT_EQ(stored_product_analytics_choice("[false]"), 1);
  EXPECT_EQ(stored_product_analytics_choice("{\"productAnalyticsEnabled\":false}"), 0);
  EXPECT_EQ(stored_product_analytics_choice("{\"productAnalyticsEnabled\":true}"), 1);
  EXPECT_EQ(stored_product_analytics_choice("{\"productAnalyticsEnabled\":0}"), 2);
  EXPECT_EQ(stored_product_analytics_choice(
                "{\"productAnalyticsEnabled\":false,\"productAnalyticsEnabled\":true}"),
            0);
  EXPECT_EQ(stored_product_analytics_choice(std::string(262'145, ' ')), 2);
}

}  // namespace
}  // namespace zuvo::core::settings
