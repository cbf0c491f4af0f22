#pragma once
// The Appearance setting applied to the theme of every window. Applying the
// same theme again does nothing; any thread.

#include <optional>

#include <nlohmann/json.hpp>

#include "hub/shell/app.h"

namespace zuvo::hub::platform {

// Reads "appearance" from the settings store and applies it.
void apply_appearance(shell::App& app);
// Applies `value` (the setting's stored value, none when unset): the stage
// line "appearance" and the windows' theme, unless that theme is applied already.
void apply_appearance_setting(shell::App& app, const std::optional<nlohmann::json>& value);
// Applies the setting now and, to the application of the handle slot, after
// every "platform://settings".
void start_appearance(shell::App& app);

}  // namespace zuvo::hub::platform
