#include "hub/platform/sync_glue/account_settings.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/settings/codec/number_text.h"
#include "core/settings/settings_document.h"
#include "core/sync/v2/registry/settings_registry.h"

namespace zuvo::hub::platform {
namespace {

using core::settings::codec::SettingsValue;

constexpr std::array<std::string_view, 19> kAccountBoundKeys = {
    "dictationLanguages", "translateTarget",      "cleanupLevel",        "smartCapitalize",
    "fuzzyDictionary",    "phantomSuppression",   "soundsEnabled",       "overlayStyle",
    "appearance",         "dictationMediaMode",   "screenContextEnabled", "learnFromFieldEdits",
    "writingTone",        "styleInstructions",    "markerStyle",         "cloudCleanupModel",
    "readAloudVoice",     "readAloudLanguage",    "readAloudSpeed",
};

bool travels_with_account(std::string_view key) {
  const nlohmann::json* entry = core::sync::v2::registry::entry_for_windows_setting(key);
  if (entry == nullptr || !entry->is_object()) return false;
  const auto id = entry->find("id");
  return id != entry->end() && id->is_string();
}

// "1" and "1.0" are the same speed; anything else compares as settings values.
bool same_setting(const SettingsValue& a, const SettingsValue& b) {
  const std::string* x = a.number_text();
  const std::string* y = b.number_text();
  if (x != nullptr && y != nullptr) {
    const auto dx = core::settings::codec::json_number_as_f64(*x);
    const auto dy = core::settings::codec::json_number_as_f64(*y);
    if (dx && dy) return *dx == *dy;
  }
  return a == b;
}

}  // namespace

std::span<const std::string_view> account_bound_settings_keys() { return kAccountBoundKeys; }

AccountSettingChanges settings_sign_out_resets(const SettingsValue& current) {
  AccountSettingChanges resets;
  for (const std::string_view key : kAccountBoundKeys) {
    if (!travels_with_account(key)) continue;
    const SettingsValue* value = core::settings::codec::json_object_get(current, key);
    const core::settings::SettingDefault* row = core::settings::settings_default_for_key(key);
    if (value == nullptr || row == nullptr) continue;
    SettingsValue fallback = core::settings::settings_default_value(*row);
    if (same_setting(*value, fallback)) continue;
    resets.emplace_back(std::string(key), std::move(fallback));
  }
  return resets;
}

}  // namespace zuvo::hub::platform
