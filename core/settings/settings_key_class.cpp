#include "core/settings/settings_key_class.h"

#include <array>
#include <span>
#include <utility>

#include "core/settings/settings_document.h"
#include "core/settings/settings_document_reader.h"

namespace zuvo::core::settings {
namespace {

using C = SettingsKeyClass;

constexpr std::array<std::string_view, 15> kSyncedPreferences = {
    "dictationLanguages", "translateTarget",      "cleanupLevel",        "smartCapitalize",
    "fuzzyDictionary",    "phantomSuppression",   "soundsEnabled",       "overlayStyle",
    "appearance",         "dictationMediaMode",   "screenContextEnabled", "learnFromFieldEdits",
    "writingTone",        "styleInstructions",    "markerStyle"};
constexpr std::array<std::string_view, 6> kEngineChoices = {
    "localSttModel",   "cloudSttBackend",   "cleanupEngine",
    "translateEngine", "cloudCleanupModel", "ignoreHardwareRecommendations"};
constexpr std::array<std::string_view, 4> kDeveloperSettings = {
    "pinBackendOverrides", "developerVisible", "commandEnabled", "commandTriggerWord"};
constexpr std::array<std::string_view, 4> kOnboardingState = {
    "hasSeenOnboarding", "onboardingStep", "onboardingLanguages", "onboardingLanguageAutomatic"};
constexpr std::array<std::string_view, 2> kDiagnosticsConsent = {"telemetryEnabled",
                                                                 "productAnalyticsEnabled"};
constexpr std::array<std::string_view, 1> kSyncBookkeeping = {"syncLocalEditRevisions"};
constexpr std::array<std::string_view, 4> kMeetingSettings = {
    "meetingRemindersEnabled", "meetingAutoRecordEnabled", "meetingAutoRecordZoom",
    "meetingAutoRecordTeams"};
constexpr std::array<std::string_view, 1> kManagedPolicy = {"processingLocation"};
constexpr std::array<std::string_view, 4> kInternalMarkers = {
    "mediaPauseEnabled", "cloudCleanupModelDefaultRevision", "modelSelectionMigrated",
    "earlyAccessNoticeSeen"};
constexpr std::array<std::string_view, 1> kDataPolicy = {"dataPolicy"};
constexpr std::array<std::string_view, 1> kDocumentVersion = {"schemaVersion"};

constexpr std::array<std::pair<C, std::span<const std::string_view>>, 11> kExactNames = {{
    {C::synced_preference, kSyncedPreferences},
    {C::engine_choice, kEngineChoices},
    {C::developer_setting, kDeveloperSettings},
    {C::onboarding_state, kOnboardingState},
    {C::diagnostics_consent, kDiagnosticsConsent},
    {C::sync_bookkeeping, kSyncBookkeeping},
    {C::meeting_setting, kMeetingSettings},
    {C::managed_policy, kManagedPolicy},
    {C::internal_marker, kInternalMarkers},
    {C::data_policy, kDataPolicy},
    {C::document_version, kDocumentVersion},
}};

}  // namespace

SettingsKeyClass settings_key_class(SettingsKeyLayout layout, std::string_view key) {
  if (layout != SettingsKeyLayout::current_document) return C::unlisted_key;
  if (is_retired_settings_key(key)) return C::retired;
  for (const auto& [key_class, names] : kExactNames) {
    for (std::string_view name : names) {
      if (name == key) return key_class;
    }
  }
  if (settings_default_for_key(key)) return C::device_setting;
  return C::unlisted_key;
}

std::string_view settings_key_class_name(SettingsKeyClass key_class) {
  switch (key_class) {
    case C::synced_preference: return "synced_preference";
    case C::device_setting: return "device_setting";
    case C::engine_choice: return "engine_choice";
    case C::developer_setting: return "developer_setting";
    case C::onboarding_state: return "onboarding_state";
    case C::diagnostics_consent: return "diagnostics_consent";
    case C::secret: return "secret";
    case C::sync_bookkeeping: return "sync_bookkeeping";
    case C::retired: return "retired";
    case C::migration_input: return "migration_input";
    case C::meeting_setting: return "meeting_setting";
    case C::meeting_consent: return "meeting_consent";
    case C::managed_policy: return "managed_policy";
    case C::internal_marker: return "internal_marker";
    case C::data_policy: return "data_policy";
    case C::document_version: return "document_version";
    case C::unlisted_key: return "unlisted_key";
  }
  return "unlisted_key";
}

}  // namespace zuvo::core::settings
