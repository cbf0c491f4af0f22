#include "core/sync/v2/registry/settings_registry.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zuvo::core::sync::v2::registry {
namespace {

using nlohmann::json;

const json& entries() { return registry_entries(settings_registry()); }

const json& entry(std::string_view id) {
  for (const json& e : entries())
    if (e["id"] == id) return e;
  static const json none;
  ADD_FAILURE() << "no entry " << id;
  return none;
}

TEST(SettingsRegistryDocument, TextIsCrlfWithTwoSpaceIndent) {
  const auto text = settings_registry_text();
  ASSERT_TRUE(text.starts_with("{\r\n  \"schemaVersion\": 1,\r\n"));
  EXPECT_TRUE(text.ends_with("}\r\n"));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
    }
    ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80) << "non-ASCII byte at " << i;
  }
}

TEST(SettingsRegistryDocument, TopLevelMembersAreExact) {
  const json& doc = settings_registry();
  EXPECT_EQ(doc.size(), 10u);
  EXPECT_EQ(doc["schemaVersion"], json(1));
  EXPECT_EQ(doc["status"], "source-backed-native-classification; runtime cutover required");
  const auto source_base = doc["sourceBase"].get<std::string>();
  EXPECT_EQ(source_base.size(), 40u);
  EXPECT_TRUE(std::ranges::all_of(source_base, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
  EXPECT_EQ(doc["uploadUnknownLocalKeys"], false);
  EXPECT_EQ(doc["defaultsAreAuthoredChanges"], false);
  EXPECT_EQ(doc["completeStoreExportsOnly"], true);
  EXPECT_EQ(doc["scopeLegend"], json::parse(R"({
    "account": "Encrypted desired intent/content; every client retains; apply only supported pure fields.",
    "platform": "Encrypted desired intent in an explicit platform namespace; no cross-platform identity translation.",
    "installation": "Local hardware, derived state, cache policy or operational owner; not generic account sync.",
    "activation": "OS permissions, consent, credentials, listener/capture/automation activation and enforcement; explicit local protocol.",
    "server": "Authenticated server authority/cache; not writable by preference mutations.",
    "legacy": "Migrate-only alias/rollback field; never an authored default and never revive retired behavior."})"));
  EXPECT_EQ(doc["applicationContract"], json::parse(R"({
    "remoteProjection": "pure desired/effective settings only; no native action setters",
    "authorship": "Only explicit user edits or attributable ownership adoption mint mutations; serialized defaults never do.",
    "unknownRemoteField": "Retain authenticated versioned object bytes; never apply an unsupported action.",
    "policyReduction": {"privacy": "any_on", "allowDeny": "deny_wins", "retentionCeiling": "minimum", "permittedSets": "intersection"},
    "permissiveChange": "Does not clear local suspension latch; explicit local confirmation and current consent/policy required.",
    "retention": "Projection never deletes. Account purge is explicit command+receipt; installed cache expiry never emits tombstones."})"));
  EXPECT_EQ(doc["coverage"]["automatic"].size(), 5u);
  EXPECT_EQ(doc["coverage"]["automatic"][0], "All TypedSettingsStore definitions");
  EXPECT_EQ(doc["coverage"]["supplemental"], json::parse(R"([
    "Per-device processing location and its account-scoped predecessor", "Nested installed data-policy fields",
    "Windows standalone History retention and support-consent owners"])"));
  EXPECT_TRUE(doc["coverage"]["boundary"].is_string());
}

TEST(SettingsRegistryDocument, EntriesAreSortedUniqueAndCounted) {
  ASSERT_EQ(entries().size(), 334u);
  std::map<std::string, int> replication, collection, scope_of_eligible, types, owners;
  std::string previous;
  int without_policy = 0, with_validation = 0, with_default = 0;
  for (const json& e : entries()) {
    const auto id = e["id"].get<std::string>();
    EXPECT_LT(previous, id) << "not sorted or duplicate";
    previous = id;
    ++replication[e["replication"]];
    ++types[e["type"]];
    without_policy += !e.contains("privacy");
    with_validation += e.contains("validation");
    with_default += e.contains("default");
    ASSERT_FALSE(e["bindings"].empty()) << id;
    for (const json& b : e["bindings"]) ++owners[b["owner"]];
    const bool eligible = e["replication"] == "eligible";
    EXPECT_EQ(e.contains("collection"), eligible) << id;
    EXPECT_EQ(e.contains("wireConstraints"), eligible) << id;
    if (eligible) {
      ++collection[e["collection"]];
      ++scope_of_eligible[e["scope"]];
      EXPECT_EQ(e["validation"], e["wireConstraints"]) << id;
      EXPECT_EQ(e["default"], json::parse(R"({"state": "inherit"})")) << id;
      EXPECT_EQ(e["privacy"], "encrypted-personal") << id;
      EXPECT_EQ(e["conflict"], "durable-logical-clock-register") << id;
      EXPECT_EQ(e["reset"], "explicit-inherit-with-generation-fence") << id;
      EXPECT_EQ(e["minimumWriterCapability"], "account-sync-registry-v1") << id;
      EXPECT_EQ(e["minimumReaderCapability"], "account-sync-registry-v1") << id;
    }
  }
  EXPECT_EQ(replication, (std::map<std::string, int>{
                             {"eligible", 119}, {"excluded", 188}, {"migrate-only", 22}, {"split-required", 5}}));
  EXPECT_EQ(collection, (std::map<std::string, int>{{"preferences", 97}, {"rules", 17}, {"vocabulary", 5}}));
  EXPECT_EQ(scope_of_eligible, (std::map<std::string, int>{{"account", 30}, {"platform", 89}}));
  EXPECT_EQ(without_policy, 50);
  EXPECT_EQ(with_validation, 120);
  EXPECT_EQ(with_default, 120);
  EXPECT_EQ(types["opaque"], 165);
  EXPECT_EQ(types["boolean"], 55);
  EXPECT_EQ(types["string"], 32);
  EXPECT_EQ(types["integer"], 13);
  EXPECT_EQ(owners["windows.setting"], 84);
  EXPECT_EQ(owners["windows.retired-setting"], 30);
  EXPECT_EQ(owners["windows.AppRule"], 10);
  EXPECT_EQ(owners["macos.setting"], 206);
  int total = 0;
  for (const auto& [_, n] : owners) total += n;
  EXPECT_EQ(total, 441);
}

TEST(SettingsRegistryDocument, WindowsSettingKeysAreBoundOnce) {
  std::set<std::string> keys;
  for (const json& e : entries())
    for (const json& b : e["bindings"])
      if (b["owner"] == "windows.setting") {
        EXPECT_TRUE(keys.insert(b["key"]).second) << b["key"];
      }
  EXPECT_EQ(keys.size(), 84u);
  for (const char* key : {"LocalMicMode", "DataPolicy", "ProductAnalyticsEnabled", "ProcessingLocation", "RetentionDays"})
    EXPECT_TRUE(keys.contains(key)) << key;
}

TEST(SettingsRegistryDocument, SpotEntries) {
  struct Case {
    const char* id;
    const char* json;  // members compared: scope, replication, type and, when eligible, collection and constraints
  };
  const Case cases[] = {
      {"preference.appearance", R"({"scope": "account", "replication": "eligible", "collection": "preferences", "type": "string",
         "wireConstraints": {"enum": ["system", "light", "dark"], "maximumUTF8Bytes": 4096}})"},
      {"platform.windows.appRule.cleanupLevel", R"({"scope": "platform", "replication": "eligible", "collection": "rules",
         "type": "optional-string", "wireConstraints": {"maximumUTF8Bytes": 4096, "enum": ["light", "standard", "polished"]}})"},
      {"library.terms", R"({"scope": "account", "replication": "eligible", "collection": "vocabulary", "type": "term-set",
         "wireConstraints": {"maximumUTF8Bytes": 1048576}})"},
      {"platform.windows.overlay.style", R"({"scope": "platform", "replication": "eligible", "collection": "preferences",
         "type": "integer", "wireConstraints": {"enum": [0, 1, 2, 4, 5], "unit": "legacy-Windows-overlay-index",
         "canonicalTokens": {"0": "overlay", "1": "notch", "2": "minimal", "4": "off", "5": "pet"}}})"},
      {"platform.windows.hotkeys.dictation.bindings", R"({"scope": "platform", "replication": "eligible",
         "collection": "preferences", "type": "shortcut-list", "wireConstraints": {"maximumItems": 16,
         "encoding": "platform-chord-v1", "unknownAction": "retain-and-disable-action", "maximumUTF8Bytes": 16384,
         "itemSchema": {"vk": {"type": "integer", "minimum": 0, "maximum": 255},
                        "sides": {"type": "integer", "minimum": 0, "maximum": 65535},
                        "label": {"type": "string", "maximumUTF8Bytes": 256}},
         "unknownItemField": "preserve inert; unsupported chord never arms a listener"}})"},
      {"local.windows.ShowZuvoPet", R"({"scope": "installation", "replication": "excluded", "type": "boolean"})"},
      {"legacy.windows.retiredControls", R"({"scope": "legacy", "replication": "migrate-only", "type": "retired-control-set"})"},
      {"local.windows.DataPolicy", R"({"scope": "installation", "replication": "split-required", "type": "opaque"})"},
      {"security.windows.ProductAnalyticsEnabled", R"({"scope": "activation", "replication": "excluded", "type": "boolean"})"},
  };
  for (const auto& c : cases) {
    const json expected = json::parse(c.json);
    const json& e = entry(c.id);
    for (const auto& [name, value] : expected.items()) EXPECT_EQ(e[name], value) << c.id << " " << name;
  }
  EXPECT_EQ(entry("local.windows.history.retentionDays")["validation"],
            json::parse(R"({"minimum": 0, "maximum": 36500, "unit": "days", "zeroMeaning": "unbounded"})"));
  EXPECT_EQ(entry("preference.analytics.reportingTimeZone")["factoryDefault"], "UTC");
  EXPECT_EQ(entry("preference.analytics.typingWpm")["factoryDefault"], 40);
  EXPECT_EQ(entry("legacy.windows.retiredControls")["bindings"].size(), 30u);
}

TEST(SettingsRegistryLookup, WindowsSettingsKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"localMicMode", "platform.windows.hotkeys.dictation.mode"},
      {"LocalMicMode", "platform.windows.hotkeys.dictation.mode"},
      {"translateTarget", "preference.translateTarget"},
      {"cleanupLevel", "preference.cleanupLevel"},
      {"autoSubmit", "platform.windows.autoSubmit"},
      {"readAloudSpeed", "preference.readAloud.speed"},
      {"processingLocation", nullptr},  // only a migrate-only entry binds it
      {"retentionDays", nullptr},       // excluded
      {"showZuvoPet", nullptr},
      {"dataPolicy", nullptr},          // split-required
      {"", nullptr},
      {"noSuchKey", nullptr},
  };
  for (auto [key, id] : cases) {
    const json* e = entry_for_windows_setting(key);
    if (id == nullptr) {
      EXPECT_EQ(e, nullptr) << key;
    } else {
      ASSERT_NE(e, nullptr) << key;
      EXPECT_EQ((*e)["id"], id) << key;
    }
  }
}

TEST(SettingsRegistryLookup, EligibleEntryNeedsIdCollectionAndEligibility) {
  EXPECT_NE(eligible_entry("preference.appearance", "preferences"), nullptr);
  EXPECT_EQ(eligible_entry("preference.appearance", "rules"), nullptr);
  EXPECT_EQ(eligible_entry("local.windows.ShowZuvoPet", "preferences"), nullptr);
  EXPECT_EQ(eligible_entry("Preference.appearance", "preferences"), nullptr);
}

TEST(SettingsRegistryLookup, MalformedEntriesAreUnmatchable) {
  const json doc = json::parse(R"({"entries": [
    7,
    {"id": "a", "collection": "preferences", "replication": true},
    {"id": "a", "collection": "preferences", "replication": "eligible", "type": "boolean", "bindings": {"owner": "windows.setting", "key": "A"}},
    {"id": "b", "collection": "preferences", "replication": "eligible", "bindings": [{"owner": "windows.setting", "key": "A"}]}
  ]})");
  const json* a = eligible_entry(doc, "a", "preferences");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ((*a)["type"], "boolean");  // the non-string replication was passed over
  const json* w = entry_for_windows_setting(doc, "a");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ((*w)["id"], "b");  // bindings that are not an array are passed over
}

TEST(SettingsRegistryDeathTest, MissingEntriesStopTheProgram) {
  EXPECT_DEATH(registry_entries(json::parse(R"({"entries": {}})")), "registry entries");
  EXPECT_DEATH(eligible_entry(json::object(), "x", "preferences"), "registry entries");
}

TEST(SettingsRegistryDocument, ParseFailureNamesTheParserError) {
  auto parsed = parse_settings_registry("{\"entries\": [");
  ASSERT_FALSE(parsed);
  EXPECT_FALSE(parsed.error().empty());
}

TEST(SettingsRegistryDocument, ConcurrentFirstUseSharesOneDocument) {
  std::vector<const json*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &settings_registry(); });
  for (auto& t : threads) t.join();
  for (const json* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
}  // namespace zuvo::core::sync::v2::registry
