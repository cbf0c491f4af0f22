#include "core/settings/settings_key_class.h"

#include <gtest/gtest.h>

#include <map>

#include "core/settings/settings_document.h"

namespace zuvo::core::settings {
namespace {

using C = SettingsKeyClass;

C current(std::string_view key) { return settings_key_class(SettingsKeyLayout::current_document, key); }

TEST(SettingsKeyClass, Table) {
  struct Case {
    std::string_view key;
    C key_class;
  };
  for (const Case& c : {
           Case{"PRIVACYMODE", C::retired},
           Case{"privacymode", C::retired},
           Case{"privacyMode2", C::unlisted_key},
           Case{"dataPolicy", C::data_policy},
           Case{"DataPolicy", C::unlisted_key},
           Case{"readAloudSpeed", C::device_setting},
           Case{"cloudCleanupModel", C::engine_choice},
           Case{"schemaVersion", C::document_version},
           Case{"", C::unlisted_key},
           Case{"cleanupLevel", C::synced_preference},
           Case{"commandTriggerWord", C::developer_setting},
           Case{"onboardingStep", C::onboarding_state},
           Case{"productAnalyticsEnabled", C::diagnostics_consent},
           Case{"syncLocalEditRevisions", C::sync_bookkeeping},
           Case{"meetingAutoRecordTeams", C::meeting_setting},
           Case{"processingLocation", C::managed_policy},
           Case{"earlyAccessNoticeSeen", C::internal_marker},
           Case{"dictationLanguage", C::unlisted_key},
       }) {
    EXPECT_EQ(current(c.key), c.key_class) << c.key;
  }
}

TEST(SettingsKeyClass, TableKeysSplitIntoTheDocumentedCounts) {
  std::map<C, int> counts;
  for (const SettingDefault& row : settings_defaults()) {
    C key_class = current(row.key);
    ++counts[key_class];
    // The developer-build keys are exactly the engine and developer classes.
    EXPECT_EQ(is_developer_build_key(row.key),
              key_class == C::engine_choice || key_class == C::developer_setting)
        << row.key;
  }
  EXPECT_EQ(counts[C::synced_preference], 15);
  EXPECT_EQ(counts[C::device_setting], 43);
  EXPECT_EQ(counts[C::engine_choice], 6);
  EXPECT_EQ(counts[C::developer_setting], 4);
  EXPECT_EQ(counts[C::onboarding_state], 4);
  EXPECT_EQ(counts[C::diagnostics_consent], 2);
  EXPECT_EQ(counts[C::meeting_setting], 4);
  EXPECT_EQ(counts[C::managed_policy], 1);
  EXPECT_EQ(counts[C::internal_marker], 4);
  EXPECT_EQ(counts[C::data_policy], 1);
  EXPECT_EQ(counts[C::unlisted_key], 0);
}

TEST(SettingsKeyClass, Names) {
  EXPECT_EQ(settings_key_class_name(C::synced_preference), "synced_preference");
  EXPECT_EQ(settings_key_class_name(C::unlisted_key), "unlisted_key");
}

}  // namespace
}  // namespace zuvo::core::settings
