#include "core/sync/v2/registry/wire_constraints.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/sync/v2/registry/settings_registry.h"

namespace zuvo::core::sync::v2::registry {
namespace {

using nlohmann::json;

TEST(RegistryTypeMatches, Table) {
  struct Case {
    const char* value;
    const char* type;
    bool match;
  };
  const Case cases[] = {
      {"5", "integer", true},
      {"-5", "integer", true},
      {"9223372036854775807", "integer", true},
      {"9223372036854775808", "integer", false},
      {"5.0", "integer", false},
      {"1e3", "integer", false},
      {"7", "integer-permille", true},
      {"\"x\"", "optional-string", true},
      {"\"x\"", "catalog-id", true},
      {"\"x\"", "string", true},
      {"null", "optional-string", false},
      {"null", "optional-boolean", false},
      {"true", "boolean", true},
      {"\"true\"", "boolean", false},
      {"[]", "term-set", true},
      {"[]", "string-list", true},
      {"[]", "shortcut-list", true},
      {"[]", "catalog-id-set", true},
      {"[]", "exact-app-id-set", true},
      {"{}", "term-set", false},
      {"{}", "text-pair-map", false},
      {"1", "opaque", false},
      {"true", "bool", false},
      {"\"x\"", "", false},
      {"\"x\"", "optional-", false},  // exactly nine bytes: nothing stripped
  };
  for (const auto& c : cases) EXPECT_EQ(registry_type_matches(json::parse(c.value), c.type), c.match) << c.value << " " << c.type;
}

TEST(LanguageTag, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"en", true},          {"de", true},          {"zh-Hant", true},      {"Off", true},
      {"EN-us-Latn1", true}, {"ast", true},         {"german", false},      {"g", false},
      {"de-", false},        {"-de", false},        {"de--at", false},      {"d3", false},
      {"de-a", false},       {"de-abcdefghi", false}, {"", false},         {"en_US", false},
  };
  for (auto [text, ok] : cases) EXPECT_EQ(is_language_tag(text), ok) << text;
}

TEST(IanaTimeZone, Names) {
  EXPECT_TRUE(is_iana_time_zone("UTC"));
  EXPECT_TRUE(is_iana_time_zone("Europe/Berlin"));
  EXPECT_TRUE(is_iana_time_zone("America/Argentina/Buenos_Aires"));
  EXPECT_FALSE(is_iana_time_zone("Mars/Olympus"));
  EXPECT_FALSE(is_iana_time_zone("GMT+05:00"));
  EXPECT_FALSE(is_iana_time_zone(""));
}

// Values checked against the registry's own entries: the type first, then the constraints.
bool accepts(const char* id, const char* collection, const json& value) {
  const json* e = eligible_entry(id, collection);
  EXPECT_NE(e, nullptr) << id;
  if (e == nullptr) return false;
  return registry_type_matches(value, (*e)["type"].get<std::string>()) && check_wire_constraints(value, (*e)["wireConstraints"]);
}

TEST(WireConstraints, RegistryEntries) {
  struct Case {
    const char* id;
    const char* value;
    bool ok;
  };
  const Case cases[] = {
      {"preference.translateTarget", R"("off")", true},
      {"preference.translateTarget", R"("de")", true},
      {"preference.translateTarget", R"("zh-Hant")", true},
      {"preference.translateTarget", R"("Off")", true},
      {"preference.translateTarget", R"("EN-Latn-US")", true},
      {"preference.translateTarget", R"("german")", false},
      {"preference.translateTarget", R"("g")", false},
      {"preference.translateTarget", R"("de-")", false},
      {"preference.readAloud.language", R"("english")", false},
      {"preference.readAloud.language", R"("Off")", true},  // three letters are a tag in their own right
      {"preference.dictation.languages", R"(["en", "de"])", true},
      {"preference.dictation.languages", R"(["en", "en"])", false},
      {"preference.dictation.languages", R"(["english"])", false},
      {"preference.dictation.languages", R"([1])", false},
      {"preference.history.retentionDays", "0", true},
      {"preference.history.retentionDays", "7", true},
      {"preference.history.retentionDays", "30", true},
      {"preference.history.retentionDays", "365", true},
      {"preference.history.retentionDays", "14", false},
      {"platform.windows.pet.size", "128", true},
      {"platform.windows.pet.size", "256", true},
      {"platform.windows.pet.size", "200", false},
      {"platform.windows.overlay.style", "4", true},
      {"platform.windows.overlay.style", "3", false},
      {"platform.windows.hotkeys.readAloud.modifiers", "15", true},
      {"platform.windows.hotkeys.readAloud.modifiers", "16", false},
      {"platform.macos.hotkeys.readAloud.modifiers", "4294967295", true},
      {"platform.macos.hotkeys.readAloud.modifiers", "4294967296", false},
      {"platform.macos.hotkeys.readAloud.modifiers", "-1", false},
      {"preference.readAloud.speed", "750", true},
      {"preference.readAloud.speed", "2000", true},
      {"preference.readAloud.speed", "749", false},
      {"preference.readAloud.speed", "1.25", false},
      {"preference.analytics.reportingTimeZone", R"("Europe/Berlin")", true},
      {"preference.analytics.reportingTimeZone", R"("Nowhere/Land")", false},
      {"preference.analytics.typingWpm", "0", false},
      {"platform.windows.hotkeys.dictation.bindings", R"([{"vk": 65, "sides": 0}])", false},
      {"platform.windows.hotkeys.dictation.bindings", R"([{"vk": 65, "sides": 0, "label": "A", "extra": 1}])", true},
      {"platform.windows.hotkeys.dictation.bindings", R"([{"vk": 256, "sides": 0, "label": "A"}])", false},
      {"platform.windows.hotkeys.dictation.bindings", R"([{"vk": 65, "sides": 0, "label": 5}])", false},
      {"platform.windows.hotkeys.dictation.bindings", R"(["A"])", false},
      {"platform.macos.hotkeys.dictation.bindings", R"([{"keyCode": 3, "sides": 0, "isFn": false}])", true},
      {"platform.macos.hotkeys.dictation.bindings", R"([{"keyCode": 3, "sides": 0, "isFn": false, "loneModifier": 4}])", false},
      {"platform.macos.hotkeys.dictation.bindings", R"([{"keyCode": 3, "sides": 0, "isFn": false, "loneModifier": 2}])", true},
      {"preference.dictation.dashboardLanguagePin", R"("en")", true},
      {"preference.style.instructions", R"("")", true},
      {"platform.macos.meetings.autoRecordApps", R"(["com.example.app"])", true},
      {"platform.macos.meetings.autoRecordApps", R"([1])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(accepts(c.id, "preferences", json::parse(c.value)), c.ok) << c.id << " " << c.value;
}

TEST(WireConstraints, Limits) {
  // 33 tags exceed maximumItems 32.
  json tags = json::array();
  for (int i = 0; i < 33; ++i) tags.push_back(std::string("a") + static_cast<char>('a' + i % 26) + "-x" + std::to_string(10 + i));
  EXPECT_FALSE(accepts("preference.dictation.languages", "preferences", tags));
  tags.erase(tags.end() - 1);
  EXPECT_TRUE(accepts("preference.dictation.languages", "preferences", tags));

  EXPECT_TRUE(accepts("preference.style.instructions", "preferences", std::string(4096, 'x')));
  EXPECT_FALSE(accepts("preference.style.instructions", "preferences", std::string(4097, 'x')));
  // Bytes, not characters: 2049 two-byte characters are 4098 bytes.
  std::string wide;
  for (int i = 0; i < 2049; ++i) wide += "\xC3\xA9";
  EXPECT_FALSE(accepts("preference.style.instructions", "preferences", wide));

  // Non-string values are measured by their compact JSON text.
  EXPECT_TRUE(check_wire_constraints(json::parse(R"(["a"])"), json::parse(R"({"maximumUTF8Bytes": 5})")));
  EXPECT_FALSE(check_wire_constraints(json::parse(R"(["ab"])"), json::parse(R"({"maximumUTF8Bytes": 5})")));
  // Without an item schema, items are strings.
  EXPECT_FALSE(check_wire_constraints(json::parse("[1]"), json::parse(R"({"maximumItems": 2})")));
  EXPECT_TRUE(check_wire_constraints(json(5), json::parse(R"({"maximumUTF8Bytes": 1})")));
  EXPECT_FALSE(check_wire_constraints(json(55), json::parse(R"({"maximumUTF8Bytes": 1})")));
  EXPECT_FALSE(check_wire_constraints(json(1), json::parse(R"({"enum": []})")));
  EXPECT_TRUE(check_wire_constraints(json(1), json()));
  EXPECT_TRUE(check_wire_constraints(json(1), json("not an object")));
  EXPECT_FALSE(check_wire_constraints(json(1), json::parse(R"({"languagePattern": "x"})")));
  EXPECT_TRUE(check_wire_constraints(json("x"), json::parse(R"({"format": "other"})")));
}

}  // namespace
}  // namespace zuvo::core::sync::v2::registry
