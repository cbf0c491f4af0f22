#pragma once
// The settings store as start-up sees it. The store is not built yet: it opens
// as unavailable and every key reads as unset.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub::platform {

// Stage line "settings open"; an error stops the hub's start.
base::Status open_settings_store(shell::App& app);
// Stage line "settings close".
void close_settings_store();
// The stored value of `key`; none while the store is not open or the key is unset.
std::optional<nlohmann::json> settings_read_value(std::string_view key);

}  // namespace zuvo::hub::platform
