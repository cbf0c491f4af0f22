#include "hub/platform/settings/settings_store.h"

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {

base::Status open_settings_store(shell::App&) {
  stage_log_write("settings open", "state=unavailable");
  return base::ok();
}

void close_settings_store() { stage_log_write("settings close"); }

std::optional<nlohmann::json> settings_read_value(std::string_view) { return std::nullopt; }

}  // namespace zuvo::hub::platform
