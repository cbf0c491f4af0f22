#pragma once
// The class of a settings key, which decides who may change it and which keys
// the front end sees. Pure; any thread.

#include <cstdint>
#include <string_view>

namespace zuvo::core::settings {

enum class SettingsKeyClass : std::uint8_t {
  synced_preference,
  device_setting,
  engine_choice,
  developer_setting,
  onboarding_state,
  diagnostics_consent,
  secret,
  sync_bookkeeping,
  retired,
  migration_input,
  meeting_setting,
  meeting_consent,
  managed_policy,
  internal_marker,
  data_policy,
  document_version,
  unlisted_key,
};

enum class SettingsKeyLayout : std::uint8_t { current_document, older_layout };

// The class of `key`. Only the current document's keys are classified here; a
// key of the older layout answers `unlisted_key` until that layout's
// classification is added.
SettingsKeyClass settings_key_class(SettingsKeyLayout layout, std::string_view key);

// Short snake_case name of the class, for logs and tests.
std::string_view settings_key_class_name(SettingsKeyClass key_class);

}  // namespace zuvo::core::settings
