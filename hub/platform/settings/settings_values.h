#pragma once
// Conversions between the front end's JSON values and settings values. Both go
// through text, so a value the settings reader would refuse (over 262,144 bytes
// wrapped, nested too deep) never reaches the store. Pure; any thread.

#include <optional>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "core/settings/codec/settings_value.h"

namespace zuvo::hub::platform {

// The value written by the settings writer and read back as general JSON; null
// when the text does not read back.
nlohmann::json settings_value_to_json(const core::settings::codec::SettingsValue& value);

// {"v": value} written compactly and read with the settings document reader;
// nothing for a value that cannot be written (binary data, a non-finite number,
// text that is not UTF-8) or that the reader refuses.
std::optional<core::settings::codec::SettingsValue> json_to_settings_value(const nlohmann::json& value);

// json_to_settings_value as a result: fails "invalid_value" where it gives nothing.
base::Result<core::settings::codec::SettingsValue> setting_value_from_json(const nlohmann::json& value);

}  // namespace zuvo::hub::platform
