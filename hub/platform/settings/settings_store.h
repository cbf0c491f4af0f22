#pragma once
// The settings store as start-up sees it. The store is not built yet: it opens
// as unavailable and every key reads as unset.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "core/settings/codec/settings_value.h"
#include "hub/shell/app.h"

namespace zuvo::hub::platform {

// Stage line "settings open"; an error stops the hub's start.
base::Status open_settings_store(shell::App& app);
// Stage line "settings close".
void close_settings_store();
// The stored value of `key`; none while the store is not open or the key is unset.
std::optional<nlohmann::json> settings_read_value(std::string_view key);
// The Appearance setting trimmed and lower-cased: "dark", "light", or
// "system" for anything else (no value, not text).
std::string normalize_appearance(const std::optional<nlohmann::json>& value);
// The store's form of `value`, as its codec would write it; never touches the
// store. Fails "invalid_value" for what the codec cannot write (a non-finite
// number, binary data). Pure; any thread.
base::Result<core::settings::codec::SettingsValue> setting_value_from_json(const nlohmann::json& value);

}  // namespace zuvo::hub::platform
