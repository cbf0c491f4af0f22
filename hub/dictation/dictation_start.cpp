#include "hub/dictation/dictation_start.h"

#include <mutex>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation {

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
