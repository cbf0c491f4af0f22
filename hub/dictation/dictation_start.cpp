#include "hub/dictation/dictation_start.h"

#include <mutex>

#include "hub/dictation/app_rules/app_rules_service.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation {

base::Status start_dictation(shell::App& app) {
  // Without the refresh thread the rule commands answer "unavailable"; dictation itself goes on.
  if (auto rules = app_rules::start_app_rules(app); !rules) {
    platform::stage_log_write("app rules", "not started: " + rules.error().message);
  }
  return base::ok();
}

base::Status load_hub_identity(shell::App&) {
  platform::stage_log_write("hub identity", "state=unavailable");
  return base::ok();
}

void start_cloud_services() { platform::stage_log_write("cloud services", "state=unavailable"); }

bool register_agent_settings_hooks(AgentSettingsHooks hooks) {
  static std::once_flag once;
  static auto* kept = new AgentSettingsHooks;
  bool taken = false;
  std::call_once(once, [&] {
    *kept = std::move(hooks);
    taken = true;
  });
  return taken;
}

}  // namespace zuvo::hub::dictation
