#include "core/sync/v2/registry/builtin_field_rules.h"

#include <gtest/gtest.h>

#include "core/sync/v2/registry/mutation_check.h"
#include "core/sync/v2/registry/test_mutations.h"

namespace zuvo::core::sync::v2::registry {
namespace {

using namespace test_support;
using K = MutationKind;

const std::optional<std::string> kInherit;

std::string check_one(const char* collection, const char* id, std::optional<std::string> value, K kind = K::update,
                      const char* entity = "e-1", std::uint64_t generation = 1) {
  return answer(check_record_against_registry(mutation(collection, entity, kind, {field(id, std::move(value))}, generation)));
}

struct Case {
  const char* collection;
  const char* id;
  std::optional<std::string> value;
  const char* expected;
};

TEST(BuiltinFieldRules, SchemaRules) {
  const Case cases[] = {
      {"history", "text", R"("hello")", ""},
      {"favorites", "title", R"("t")", ""},
      {"history", "schemaVersion", "1", ""},
      {"history", "schemaVersion", "2", "invalid_local_field:schemaVersion"},
      {"history", "source", R"("relay")", ""},
      {"history", "source", R"("fax")", "invalid_local_field:source"},
      {"favorites", "source", R"("relay")", "unknown_or_excluded_local_field:source"},
      {"history", "language", "null", "invalid_local_field:language"},
      {"history", "text", std::nullopt, ""},
      {"rules", "priority", "-1000000", ""},
      {"rules", "priority", "1000000", ""},
      {"rules", "priority", "1000001", "invalid_local_field:priority"},
      {"rules", "priority", "1.5", "invalid_local_field:priority"},
      {"rules", "processingLocation", R"("online_preferred")", ""},
      {"styles", "cleanupLevel", R"("light")", ""},
      {"styles", "instructions", R"("be brief")", ""},
      {"phrases", "folder", R"("work")", ""},
      {"vocabulary", "kind", R"("filler")", ""},
      {"vocabulary", "kind", R"("fillers")", "invalid_local_field:kind"},
      {"vocabulary", "packId", R"("medical")", ""},
      {"vocabulary", "enabled", "false", ""},
      {"vocabulary", "enabled", "0", "invalid_local_field:enabled"},
      // What falls through.
      {"rules", "text", R"("x")", "unknown_or_excluded_local_field:text"},
      {"styles", "title", R"("x")", "unknown_or_excluded_local_field:title"},
      {"rules", "schemaVersion", "1", "unknown_or_excluded_local_field:schemaVersion"},
      {"usage", "count", "1", "unknown_or_excluded_local_field:count"},
      {"assets", "name", R"("x")", "unknown_or_excluded_local_field:name"},
      {"preferences", "theme", R"("x")", "unknown_or_excluded_local_field:theme"},
      {"unheard_of", "text", R"("x")", "unknown_or_excluded_local_field:text"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_one(c.collection, c.id, c.value), c.expected) << c.collection << " " << c.id << " " << c.value.value_or("inherit");
}

TEST(BuiltinFieldRules, SpecialTests) {
  const Case cases[] = {
      {"styles", "formatting", R"({"capitalization": "title", "paragraphs": "single"})", ""},
      {"styles", "formatting", R"({"capitalization": "title"})", "invalid_style_formatting"},
      {"styles", "formatting", R"({"capitalization": "title", "paragraphs": "single", "tone": "loud"})", "invalid_style_formatting"},
      {"styles", "formatting", R"({"capitalization": "title", "paragraphs": "single", "list_marker": "* "})", "invalid_style_formatting"},
      {"styles", "formatting", "{\"capitalization\": \"sentence\", \"paragraphs\": \"preserve\", \"list_marker\": \"\u2022 \", \"emoji\": \"a_few\", \"tone\": \"very_casual\"}", ""},
      {"styles", "formatting", R"({"capitalization": "title", "paragraphs": "single", "color": "red"})", "invalid_style_formatting"},
      {"styles", "formatting", R"("title")", "invalid_style_formatting"},
      {"styles", "formatting", std::nullopt, ""},
      {"history", "occurredAt", R"("2024-05-23T10:00:00Z")", ""},
      {"history", "occurredAt", R"("2024-05-23T12:00:00.250+02:00")", ""},
      {"history", "occurredAt", R"("2024-05-23")", "invalid_occurrence_time"},
      {"favorites", "occurredAt", "1716458400000", "invalid_occurrence_time"},
      {"history", "occurredAt", std::nullopt, "invalid_occurrence_time"},
      {"history", "logicalCaptureId", R"("0f8fad5b-d9cb-469f-a165-70867728950e")", ""},
      {"history", "logicalCaptureId", R"("0F8FAD5B-D9CB-469F-A165-70867728950E")", "invalid_capture_identity"},
      {"favorites", "logicalCaptureId", std::nullopt, "invalid_capture_identity"},
      {"history", "website", R"("docs.example")", ""},
      {"history", "website", R"("-bad.example")", "invalid_website"},
      {"history", "website", "42", "invalid_website"},
      {"history", "website", std::nullopt, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_one(c.collection, c.id, c.value), c.expected) << c.collection << " " << c.id << " " << c.value.value_or("inherit");
}

constexpr const char* kContribution = R"({"id": "%s", "logical_capture_id": "x", "scope": {}, "schema": 1,
  "text_basis": "x", "kind": "x", "designated_finalizer": true, "producer": "x", "occurred_at": "x",
  "capture_timezone": "x", "clock_uncertain": false, "target": null, "word_units": 1, "grapheme_characters": 1,
  "duration_ms": 1})";

std::string contribution(const std::string& id) {
  std::string text = kContribution;
  text.replace(text.find("%s"), 2, id);
  return text;
}

TEST(BuiltinFieldRules, UsageFacts) {
  EXPECT_EQ(check_one("usage", "fact", contribution("c-1"), K::create, "c-1"), "");
  EXPECT_EQ(check_one("usage", "fact", contribution("c-1"), K::update, "c-1"), "immutable_contribution");
  EXPECT_EQ(check_one("usage", "fact", kInherit, K::create, "c-1"), "immutable_contribution");
  EXPECT_EQ(check_one("usage", "fact", contribution("c-2"), K::create, "c-1"), "invalid_contribution_identity");
  EXPECT_EQ(check_one("usage", "fact", R"({"id": "c-1"})", K::create, "c-1"), "missing field `logical_capture_id`");
  EXPECT_EQ(check_one("usage", "fact", "7", K::create, "c-1"), "invalid type: integer `7`, expected struct Contribution");
}

TEST(BuiltinFieldRules, AssetRecords) {
  const auto record = [](const char* profile, const char* generation, const char* digest) {
    return std::string(R"({"profile": ")") + profile +
           R"(", "scope": {"binding": "b", "collection_epoch": "1", "generation": ")" + generation +
           R"(", "key_epoch": "1", "asset_id": "a"}, "manifest_sha256": ")" + digest + "\"}";
  };
  const std::string digest(64, 'a');
  EXPECT_EQ(check_one("assets", "record", record("zuvo-account-asset-1", "3", digest.c_str()), K::create, "a", 3), "");
  EXPECT_EQ(check_one("assets", "record", record("zuvo-account-asset-1", "2", digest.c_str()), K::create, "a", 3),
            "asset_manifest_invalid");
  EXPECT_EQ(check_one("assets", "record", record("other", "3", digest.c_str()), K::create, "a", 3), "asset_manifest_invalid");
  EXPECT_EQ(check_one("assets", "record", record("zuvo-account-asset-1", "3", std::string(64, 'A').c_str()), K::create, "a", 3),
            "invalid SHA256/HMAC digest");
  EXPECT_EQ(check_one("assets", "record", kInherit, K::create, "a", 3), "asset_manifest_invalid");
}

TEST(BuiltinFieldRules, E2eeRecord) {
  const std::string good =
      R"({"state": "on", "revision": "2", "changed_at": "2024-05-23T10:00:00Z", "by_device": "0f8fad5b-d9cb-469f-a165-70867728950e"})";
  EXPECT_EQ(check_one("preferences", "account.e2ee", good, K::update, "account:e2ee"), "");
  EXPECT_EQ(check_one("preferences", "account.e2ee", kInherit, K::update, "account:e2ee"), "");
  EXPECT_EQ(check_one("preferences", "account.e2ee", kInherit, K::update, "settings"), "invalid_e2ee_record");
  EXPECT_EQ(check_one("preferences", "account.e2ee", good, K::update, "settings"), "invalid_e2ee_record");
  EXPECT_EQ(check_one("preferences", "account.e2ee", R"({"state": "on"})", K::update, "account:e2ee"), "invalid_e2ee_record");
  EXPECT_EQ(check_one("preferences", "account.e2ee",
                      R"({"state": "on", "revision": "0", "changed_at": "2024-05-23T10:00:00Z", "by_device": "0f8fad5b-d9cb-469f-a165-70867728950e"})",
                      K::update, "account:e2ee"),
            "invalid_e2ee_record");
}

TEST(BuiltinFieldRules, DeviceProfilesAndCaptureDevices) {
  EXPECT_EQ(check_one("device_profiles", "desired", R"({"schemaVersion": 1, "deviceId": "d", "revision": "1", "settings": {}})"), "");
  EXPECT_EQ(check_one("device_profiles", "desired", R"({"schemaVersion": 1})"), "missing field `deviceId`");
  EXPECT_EQ(check_one("device_profiles", "observed", R"([1, "d", {}])"), "");
  EXPECT_EQ(check_one("device_profiles", "observed", R"({"schemaVersion": 1, "deviceId": "d", "readback": {}})"), "");
  EXPECT_NE(check_one("device_profiles", "observed", R"([1, "d"])"), "");
  EXPECT_NE(check_one("device_profiles", "observed", R"([1, "d", {}, 4])"), "");
  EXPECT_EQ(check_one("device_profiles", "observed", kInherit), "");
  EXPECT_EQ(check_one("history", "captureDevice", R"({"platform": "windows", "device_id": "mic-1", "name": "Mic"})"), "");
  EXPECT_EQ(check_one("history", "captureDevice", R"({"platform": "windows"})"), "invalid_capture_device");
}

TEST(BuiltinFieldRules, SourceApps) {
  const Case cases[] = {
      {"history", "sourceApp", R"({"kind": "platform_app", "platform": "windows", "identity": "notepad.exe", "identity_strength": "basename"})", ""},
      {"history", "sourceApp", R"({"kind": "platform_app", "platform": "macos", "identity": "com.example.Mail", "identity_strength": "bundle"})", ""},
      {"history", "sourceApp", R"({"kind": "platform_app", "platform": "windows", "identity": "microsoft.windowsnotepad_8wekyb3d8bbwe", "identity_strength": "package"})", ""},
      // Valid, but not in normal form (upper case) - refused.
      {"history", "sourceApp", R"({"kind": "platform_app", "platform": "windows", "identity": "Microsoft.WindowsNotepad_8wekyb3d8bbwe", "identity_strength": "package"})", "invalid_source_app"},
      {"history", "sourceApp", R"({"kind": "platform_app", "platform": "macos", "identity": "a/b", "identity_strength": "bundle"})", "invalid_source_app"},
      {"history", "sourceApp", R"({"kind": "platform_app", "platform": "linux", "identity": "x", "identity_strength": "basename"})", "invalid_source_app"},
      {"history", "sourceApp", R"({"kind": "website", "site": "example.com"})", "invalid_source_app"},
      {"history", "sourceApp", R"("notepad.exe")", "invalid_source_app"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_one(c.collection, c.id, c.value), c.expected) << *c.value;
}

TEST(BuiltinFieldRules, Selectors) {
  const std::string app = R"({"kind": "platform_app", "version": 1, "platform": "windows", "identity": "notepad.exe", "identity_strength": "basename"})";
  EXPECT_EQ(check_one("rules", "selector", app), "");
  EXPECT_EQ(check_one("phrases", "platform.windows.appScope", app), "");
  EXPECT_EQ(check_one("rules", "selector",
                      R"({"kind": "platform_app", "version": 1, "platform": "windows", "identity": "notepad.exe", "identity_strength": "basename", "note": 1})"),
            "selector_requires_normalization");
  EXPECT_EQ(check_one("rules", "selector", "true"), "invalid type: boolean `true`, expected internally tagged enum Selector");
  EXPECT_EQ(check_one("rules", "selector",
                      R"({"kind": "platform_app", "version": 1, "platform": "windows", "identity": "", "identity_strength": "basename"})"),
            "invalid_exact_app_selector");
  EXPECT_EQ(check_one("phrases", "platform.windows.appScope",
                      R"({"kind": "platform_app", "version": 1, "platform": "macos", "identity": "com.x", "identity_strength": "bundle"})"),
            "invalid_phrase_exact_windows_scope");
  const std::string site = R"({"kind": "website", "version": 1, "host": "example.com", "scope": "host", "scheme": null, "port": null, "include_subdomains": false, "path_mode": "any", "path": null})";
  EXPECT_EQ(check_one("rules", "selector", site), "");
  EXPECT_EQ(check_one("phrases", "platform.windows.appScope", site), "invalid_phrase_exact_windows_scope");
  EXPECT_EQ(check_one("rules", "selector", kInherit), "");
}

TEST(BuiltinFieldRules, LegacyArchiveGoesWhole) {
  EXPECT_EQ(check_one("usage", "legacyArchive", kInherit, K::create, "legacy-statistics:1"), "legacy_statistics_identity");
}

}  // namespace
}  // namespace zuvo::core::sync::v2::registry
