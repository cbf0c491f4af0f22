#include "core/sync/v2/registry/mutation_check.h"

#include <gtest/gtest.h>

#include "core/sync/v2/registry/test_mutations.h"

namespace zuvo::core::sync::v2::registry {
namespace {

using namespace test_support;
using K = MutationKind;

struct Case {
  const char* name;
  Mutation mutation;
  const char* expected;  // "" accepted
};

TEST(CheckRecordAgainstRegistry, Table) {
  const std::optional<std::string> inherit;
  const Case cases[] = {
      {"eligible boolean", mutation("preferences", "settings", K::update, {field("platform.windows.soundsEnabled", "true")}), ""},
      {"boolean as text", mutation("preferences", "settings", K::update, {field("platform.windows.soundsEnabled", R"("true")")}),
       "invalid_local_field:platform.windows.soundsEnabled"},
      {"inherit", mutation("preferences", "settings", K::update, {field("platform.windows.soundsEnabled", inherit)}), ""},
      {"rules optional string null", mutation("rules", "rule-1", K::update, {field("platform.windows.appRule.cleanupLevel", "null")}),
       "invalid_local_field:platform.windows.appRule.cleanupLevel"},
      {"rules enum member", mutation("rules", "rule-1", K::update, {field("platform.windows.appRule.cleanupLevel", R"("polished")")}), ""},
      {"rules enum outsider", mutation("rules", "rule-1", K::update, {field("platform.windows.appRule.cleanupLevel", R"("fancy")")}),
       "invalid_local_field:platform.windows.appRule.cleanupLevel"},
      {"appearance", mutation("preferences", "settings", K::update, {field("preference.appearance", R"("dark")")}), ""},
      {"appearance in rules", mutation("rules", "rule-1", K::update, {field("preference.appearance", R"("dark")")}),
       "unknown_or_excluded_local_field:preference.appearance"},
      {"excluded entry", mutation("preferences", "settings", K::update, {field("local.windows.ShowZuvoPet", "true")}),
       "unknown_or_excluded_local_field:local.windows.ShowZuvoPet"},
      {"excluded entry inherit", mutation("preferences", "settings", K::update, {field("local.windows.ShowZuvoPet", inherit)}),
       "unknown_or_excluded_local_field:local.windows.ShowZuvoPet"},
      {"first refusal decides",
       mutation("preferences", "settings", K::update, {field("preference.appearance", R"("neon")"), field("no.such.field", "1")}),
       "invalid_local_field:preference.appearance"},
      {"unknown after accepted",
       mutation("preferences", "settings", K::update, {field("preference.appearance", R"("dark")"), field("no.such.field", "1")}),
       "unknown_or_excluded_local_field:no.such.field"},
      {"library ids never match the registry", mutation("vocabulary", "v-1", K::update, {field("library.terms", "[]")}),
       "unknown_or_excluded_local_field:library.terms"},
      {"vocabulary built-in", mutation("vocabulary", "v-1", K::update, {field("kind", R"("term")"), field("text", R"("Zuvo")")}), ""},
      {"no fields", mutation("preferences", "settings", K::update, {}), ""},
      {"integer bound", mutation("preferences", "settings", K::update, {field("platform.windows.capture.trailingMs", "1001")}),
       "invalid_local_field:platform.windows.capture.trailingMs"},
      {"integer as float", mutation("preferences", "settings", K::update, {field("preference.readAloud.speed", "1.25")}),
       "invalid_local_field:preference.readAloud.speed"},
      {"translate target tag", mutation("preferences", "settings", K::update, {field("preference.translateTarget", R"("zh-Hant")")}), ""},
      // Whole-mutation hand-offs (their owners answer; here the least checks refuse).
      {"app entity", mutation("preferences", "app:com.example", K::update, {field("preference.appearance", R"("dark")")}),
       "invalid_history_app_entry"},
      {"appMetadata field", mutation("preferences", "settings", K::update, {field("appMetadata", "{}")}),
       "invalid_history_app_entry"},
      {"delivery update", mutation("history", "delivery:1", K::update, {}), "delivery_observation_required"},
      {"delivery field", mutation("history", "h-1", K::create, {field("deliveryObservation", "{}")}),
       "delivery_observation_required"},
      {"delivery delete", mutation("history", "delivery:1", K::delete_, {}), ""},
      {"short delivery prefix is not one", mutation("history", "delivery", K::update, {}), ""},
      {"meetings", mutation("meetings", "m-1", K::update, {}), "invalid_meeting_collection"},
      {"meeting transcripts", mutation("meeting_transcripts", "m-1", K::update, {}), "invalid_meeting_collection"},
      {"app entry only in preferences", mutation("history", "app:x", K::update, {field("title", R"("t")")}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(check_record_against_registry(c.mutation)), c.expected) << c.name;
}

TEST(CheckRecordAgainstRegistry, EntriesOfAnotherShapeDecideByTheirOwnRules) {
  const auto registry = nlohmann::json::parse(R"({"entries": [
    {"id": "x.free", "collection": "preferences", "replication": "eligible", "type": "string"},
    {"id": "x.untyped", "collection": "preferences", "replication": "eligible", "type": 7}
  ]})");
  EXPECT_EQ(answer(check_record_against_registry(
                mutation("preferences", "s", K::update, {field("x.free", R"("anything")")}), registry)),
            "");  // no wireConstraints: nothing beyond the type
  EXPECT_EQ(answer(check_record_against_registry(mutation("preferences", "s", K::update, {field("x.untyped", "1")}), registry)),
            "invalid_local_field:x.untyped");
}

TEST(CheckRecordAgainstRegistryDeathTest, RegistryWithoutEntriesStops) {
  const auto registry = nlohmann::json::parse(R"({"entries": null})");
  EXPECT_DEATH(check_record_against_registry(mutation("preferences", "s", K::update, {field("a", "1")}), registry),
               "registry entries");
}

}  // namespace
}  // namespace zuvo::core::sync::v2::registry
