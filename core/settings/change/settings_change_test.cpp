#include "core/settings/change/settings_change.h"

#include <gtest/gtest.h>

#include "base/uuid.h"
#include "core/settings/codec/json_error.h"
#include "core/settings/codec/json_writer.h"
#include "core/settings/data_policy.h"
#include "core/settings/settings_document.h"
#include "core/settings/settings_document_reader.h"

namespace zuvo::core::settings::change {
namespace {

using codec::json_object_get;
using codec::json_object_set;

std::string show(const SettingsValue* value) {
  return value ? codec::write_settings_json_compact(*value) : std::string("<absent>");
}

SettingsValue policy_value(void (*edit)(DataPolicy&)) {
  DataPolicy policy = default_data_policy();
  edit(policy);
  return data_policy_to_value(policy);
}

// A store's two documents as read from a file (or from no file), and a proposal built from them.
class ChangeEngine : public ::testing::Test {
 protected:
  void load(std::optional<std::string_view> file) {
    const SettingsReadOutcome outcome = read_settings_document(file);
    stored = outcome.stored_document;
    effective = outcome.effective_document;
  }
  SettingsValue propose(std::string_view key, SettingsValue value) const {
    SettingsValue proposal = effective;
    json_object_set(proposal, key, std::move(value));
    return proposal;
  }
  std::expected<PreparedChange, ChangeRefusal> prepare(const SettingsValue& proposal, bool release_build = false,
                                                       bool from_this_pc = true) const {
    return prepare_settings_change(stored, effective, proposal, release_build, from_this_pc);
  }
  // Installs a result as the store would.
  void install(const PreparedChange& change) {
    stored = change.stored_document;
    effective = change.effective_document;
  }

  SettingsValue stored;
  SettingsValue effective;

  void SetUp() override { load(std::nullopt); }
};

TEST_F(ChangeEngine, AChangedValueReachesBothDocumentsWithSchemaVersionTen) {
  auto change = prepare(propose("soundsEnabled", SettingsValue::boolean(false)));
  ASSERT_TRUE(change);
  EXPECT_EQ(show(json_object_get(change->stored_document, "soundsEnabled")), "false");
  EXPECT_EQ(show(json_object_get(change->effective_document, "soundsEnabled")), "false");
  EXPECT_EQ(show(json_object_get(change->stored_document, "schemaVersion")), "10");
  EXPECT_FALSE(change->diagnostics_changed);
  EXPECT_TRUE(change->diagnostics_permitted);
}

TEST_F(ChangeEngine, CleanupLevelIsNormalisedBeforeTheCheck) {
  struct Case {
    std::string given, stored;
  };
  for (const Case& c : {Case{"polished", "\"polished\""}, Case{"light", "\"light\""},
                        Case{"Polished", "\"standard\""}, Case{"fancy", "\"standard\""}}) {
    auto change = prepare(propose("cleanupLevel", SettingsValue::string(c.given)));
    ASSERT_TRUE(change) << c.given;
    EXPECT_EQ(show(json_object_get(change->stored_document, "cleanupLevel")), c.stored) << c.given;
  }
}

TEST_F(ChangeEngine, AReleaseBuildKeepsDeveloperKeysWithoutRefusing) {
  SettingsValue proposal = propose("localSttModel", SettingsValue::string("tiny"));
  json_object_set(proposal, "commandEnabled", SettingsValue::boolean(true));
  json_object_set(proposal, "soundsEnabled", SettingsValue::boolean(false));

  auto release = prepare(proposal, /*release_build=*/true);
  ASSERT_TRUE(release);
  EXPECT_EQ(show(json_object_get(release->effective_document, "localSttModel")), "null");
  EXPECT_EQ(show(json_object_get(release->effective_document, "commandEnabled")), "false");
  EXPECT_EQ(show(json_object_get(release->effective_document, "soundsEnabled")), "false");
  const SettingsValue* revisions = json_object_get(release->stored_document, "syncLocalEditRevisions");
  ASSERT_NE(revisions, nullptr);
  EXPECT_FALSE(json_object_has(*revisions, "localSttModel"));
  EXPECT_TRUE(json_object_has(*revisions, "soundsEnabled"));

  auto developer = prepare(proposal, /*release_build=*/false);
  ASSERT_TRUE(developer);
  EXPECT_EQ(show(json_object_get(developer->effective_document, "localSttModel")), "\"tiny\"");
  // A backend key reaches the file only while backend overrides are pinned.
  EXPECT_FALSE(json_object_has(developer->stored_document, "localSttModel"));
  json_object_set(proposal, "pinBackendOverrides", SettingsValue::boolean(true));
  auto pinned = prepare(proposal, /*release_build=*/false);
  ASSERT_TRUE(pinned);
  EXPECT_EQ(show(json_object_get(pinned->stored_document, "localSttModel")), "\"tiny\"");
}

TEST_F(ChangeEngine, TheDataPolicyCanOnlyBeTightened) {
  // Block diagnostics: reported as a change, telemetry goes off with it.
  auto blocked = prepare(propose("dataPolicy", policy_value([](DataPolicy& p) { p.diagnostics_blocked_by_policy = true; })));
  ASSERT_TRUE(blocked);
  EXPECT_TRUE(blocked->diagnostics_changed);
  EXPECT_FALSE(blocked->diagnostics_permitted);
  EXPECT_EQ(show(json_object_get(blocked->effective_document, "telemetryEnabled")), "false");
  EXPECT_EQ(show(json_object_get(blocked->stored_document, "telemetryEnabled")), "false");
  install(*blocked);

  // Unblocking, dropping retention and leaving enforced-local processing are all ignored.
  SettingsValue tighter = effective;
  json_object_set(tighter, "dataPolicy", policy_value([](DataPolicy& p) {
                    p.processing = DataPolicyProcessing::EnforcedLocal;
                    p.maximum_retention_days = 30;
                    p.diagnostics_blocked_by_policy = true;
                  }));
  auto enforced = prepare(tighter);
  ASSERT_TRUE(enforced);
  install(*enforced);

  auto loosened = prepare(propose("dataPolicy", policy_value([](DataPolicy&) {})));
  ASSERT_TRUE(loosened);
  EXPECT_FALSE(loosened->diagnostics_changed);
  EXPECT_FALSE(loosened->diagnostics_permitted);
  auto policy = data_policy_from_value(*json_object_get(loosened->effective_document, "dataPolicy"));
  ASSERT_TRUE(policy);
  EXPECT_TRUE(policy->diagnostics_blocked_by_policy);
  EXPECT_EQ(policy->processing, DataPolicyProcessing::EnforcedLocal);
  EXPECT_EQ(policy->maximum_retention_days, 30u);
}

TEST_F(ChangeEngine, RefusalsNameTheirCause) {
  struct Case {
    const char* name;
    SettingsValue proposal;
    ChangeRefusal want;
  };
  SettingsValue no_policy = effective;
  codec::json_object_remove(no_policy, "dataPolicy");
  SettingsValue removed_flag = effective;
  codec::json_object_remove(removed_flag, "soundsEnabled");
  const Case cases[] = {
      {"wrong kind", propose("petSize", SettingsValue::string("big")), {ChangeRefusalKind::invalid_key, "petSize"}},
      {"removed member stores null", removed_flag, {ChangeRefusalKind::invalid_key, "soundsEnabled"}},
      {"not an allowed text", propose("appearance", SettingsValue::string("neon")),
       {ChangeRefusalKind::invalid_key, "appearance"}},
      {"no policy", no_policy, {ChangeRefusalKind::invalid_data_policy, ""}},
      {"policy not readable", propose("dataPolicy", SettingsValue::string("strict")),
       {ChangeRefusalKind::invalid_data_policy, ""}},
  };
  for (const Case& c : cases) {
    auto change = prepare(c.proposal);
    ASSERT_FALSE(change) << c.name;
    EXPECT_EQ(change.error(), c.want) << c.name;
  }
}

TEST_F(ChangeEngine, UnreadableLocalEditRevisionsAreRefused) {
  json_object_set(stored, "syncLocalEditRevisions", SettingsValue::number("5"));
  auto change = prepare(propose("soundsEnabled", SettingsValue::boolean(false)));
  ASSERT_FALSE(change);
  EXPECT_EQ(change.error().kind, ChangeRefusalKind::invalid_local_edit_revisions);
}

TEST_F(ChangeEngine, OnlyChangesMadeOnThisPcRecordRevisions) {
  auto from_account = prepare(propose("soundsEnabled", SettingsValue::boolean(false)), false, /*from_this_pc=*/false);
  ASSERT_TRUE(from_account);
  EXPECT_FALSE(json_object_has(from_account->stored_document, "syncLocalEditRevisions"));

  auto first = prepare(propose("soundsEnabled", SettingsValue::boolean(false)));
  ASSERT_TRUE(first);
  install(*first);
  auto first_ids = read_local_edit_revisions(stored).value();
  ASSERT_EQ(first_ids.size(), 1u);
  EXPECT_EQ(first_ids[0].name, "soundsEnabled");

  auto second = prepare(propose("soundsEnabled", SettingsValue::boolean(true)));
  ASSERT_TRUE(second);
  install(*second);
  auto second_ids = read_local_edit_revisions(stored).value();
  ASSERT_EQ(second_ids.size(), 1u);
  EXPECT_NE(second_ids[0].revision, first_ids[0].revision);
  EXPECT_EQ(base::Uuid::parse(second_ids[0].revision).value().version(), 4);
}

TEST_F(ChangeEngine, AnUnlistedKeyStaysOutOfTheStoredDocument) {
  auto change = prepare(propose("notASetting", SettingsValue::boolean(true)));
  ASSERT_TRUE(change);
  EXPECT_FALSE(json_object_has(change->stored_document, "notASetting"));
  EXPECT_TRUE(json_object_has(change->effective_document, "notASetting"));
}

TEST_F(ChangeEngine, TheStoredDocumentMayReachButNotPassTheFileLimit) {
  const auto languages = [](std::size_t length) {
    return SettingsValue::array({SettingsValue::string(std::string(length, 'x'))});
  };
  const auto pretty_size = [](const PreparedChange& c) {
    return codec::write_settings_json_pretty(c.stored_document, true).size();
  };
  auto probe = prepare(propose("onboardingLanguages", languages(1)));
  ASSERT_TRUE(probe);
  const std::size_t at_limit = 1 + codec::kSettingsDocumentMaxBytes - pretty_size(*probe);

  auto fits = prepare(propose("onboardingLanguages", languages(at_limit)));
  ASSERT_TRUE(fits);
  EXPECT_EQ(pretty_size(*fits), codec::kSettingsDocumentMaxBytes);

  auto too_large = prepare(propose("onboardingLanguages", languages(at_limit + 1)));
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().kind, ChangeRefusalKind::document_too_large);
}

}  // namespace
}  // namespace zuvo::core::settings::change
