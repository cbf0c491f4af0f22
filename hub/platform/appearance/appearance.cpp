#include "hub/platform/appearance/appearance.h"

#include <mutex>
#include <string>

#include "hub/platform/app_handle_slot.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {
namespace {

// None inside: nothing applied yet, apart from the three themes.
std::mutex g_applied_mu;
std::optional<std::optional<shell::Theme>> g_applied;

std::optional<shell::Theme> theme_of(const std::string& appearance) {
  if (appearance == "dark") return shell::Theme::dark;
  if (appearance == "light") return shell::Theme::light;
  return std::nullopt;
}

}  // namespace

void apply_appearance_setting(shell::App& app, const std::optional<nlohmann::json>& value) {
  const std::string appearance = normalize_appearance(value);
  const auto theme = theme_of(appearance);
  {
    std::lock_guard lock(g_applied_mu);
    if (g_applied && *g_applied == theme) return;
    g_applied = theme;
  }
  stage_log_write("appearance", "windows' theme follows Appearance " + appearance);
  app.set_theme(theme);
}

void apply_appearance(shell::App& app) { apply_appearance_setting(app, settings_read_value("appearance")); }

void start_appearance(shell::App& app) {
  apply_appearance(app);
  // Through the process-wide handle: a listener holding its own App would keep it alive.
  app.listen("platform://settings", [](const shell::Event&) {
    if (auto handle = app_handle()) apply_appearance(*handle);
  });
}

}  // namespace zuvo::hub::platform
