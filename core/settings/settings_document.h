#pragma once
// The settings document: its 84 known keys with their kinds and defaults, the
// value rules, the effective document built from a stored one, the fresh and
// fallback documents, and small shared operations over the document.
// Everything here is pure and may run on any thread; results belong to the caller.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/codec/settings_value.h"
#include "core/settings/data_policy.h"

namespace zuvo::core::settings {

using codec::SettingsValue;

// The schema version that this code writes.
inline constexpr std::int64_t kSettingsSchemaVersion = 10;
inline constexpr std::size_t kSettingsKeyCount = 84;

enum class SettingValueKind : std::uint8_t {
  flag,
  optional_flag,
  integer,
  unsigned_integer,
  number,
  text,
  optional_text,
  optional_text_list,
  shortcut_bindings,
  pet_positions,
  microphones,
  microphone_priority,
  data_policy,
};

// How a row's default is written; `settings_default_value` turns it into a value.
enum class SettingDefaultForm : std::uint8_t {
  null,
  flag,
  integer,
  floating,
  text,
  empty_object,
  empty_array,
  default_data_policy,
};

// One row of the defaults table.
struct SettingDefault {
  std::string_view key = {};
  SettingValueKind kind = SettingValueKind::flag;
  SettingDefaultForm form = SettingDefaultForm::null;
  bool flag = false;            // form flag
  std::int64_t integer = 0;     // form integer
  double floating = 0;          // form floating
  std::string_view text = {};   // form text
  // Texts a text key must equal exactly; empty when any text of the kind's length is allowed.
  std::span<const std::string_view> allowed = {};
};

// The 84 rows in table order, which is also the member order of every effective document.
std::span<const SettingDefault> settings_defaults();

// The row whose key equals `key` byte for byte, or nullptr.
const SettingDefault* settings_default_for_key(std::string_view key);

// The row's default as a value (the default data policy in its member form).
SettingsValue settings_default_value(const SettingDefault& row);

// True when `value` meets the row's kind and the key's further rule.
bool setting_value_is_valid(const SettingDefault& row, const SettingsValue& value);

struct NormalisedSettings {
  SettingsValue document;                 // exactly the 84 keys in table order
  std::vector<std::string> invalid_keys;  // table order; present but failing their rule
};

// The effective document of a stored one: the first member of each known key
// decides; an invalid value gives its safe value (false for
// `productAnalyticsEnabled`, "standard" for `cleanupLevel`, the restrictive data
// policy for `dataPolicy`, else the default) and lists the key.
NormalisedSettings normalise_settings_document(const SettingsValue& stored);

// No file yet: the defaults, with `cloudCleanupModelDefaultRevision` 2.
SettingsValue fresh_settings_document();
// A file that cannot be used: the defaults, with the restrictive data policy and
// `productAnalyticsEnabled` false.
SettingsValue fallback_settings_document();

// "standard", "polished" or "light": `level` itself when exactly one of them, else "standard".
std::string_view normalise_cleanup_level(std::optional<std::string_view> level);
// "dark" or "light" when the trimmed, lower-cased text is exactly that word; else "system".
std::string_view normalise_appearance(std::optional<std::string_view> appearance);

// The ten engine-choice and developer keys that developer builds expose.
bool is_developer_build_key(std::string_view key);

// Reads the document's `dataPolicy`; when it reads, turns `telemetryEnabled` off
// where diagnostics are blocked and `learnFromFieldEdits` off where field
// learning is blocked, and returns the policy. A missing or refused policy
// leaves the document alone and gives nullopt.
std::optional<DataPolicy> apply_policy_locks(SettingsValue& document);

// The stored product-analytics choice of settings file bytes: 1 on, 0 off, 2 unknown
// (bytes that do not parse, or a `productAnalyticsEnabled` that is not a flag).
// A document without the member, or not an object, gives 1.
std::uint8_t stored_product_analytics_choice(std::string_view bytes);

}  // namespace zuvo::core::settings
