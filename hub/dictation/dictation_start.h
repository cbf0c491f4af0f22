#pragma once
// The dictation area's start-up pieces that the platform start calls: the hub identity, the cloud
// services and the agent's settings hooks. The take's road starts from the hub's own set-up.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub::dictation {

// Loads (or mints) the hub's identity; stage line "hub identity".
base::Status load_hub_identity(shell::App& app);
// The shared cloud-service pieces; stage line "cloud services".
void start_cloud_services();

// The agent's hooks for the dictation settings section, kept once per process.
struct AgentSettingsHooks {
  std::function<void()> first;
  std::function<void()> second;
  std::function<void()> third;
};
// False when hooks were registered before (the new ones are ignored).
bool register_agent_settings_hooks(AgentSettingsHooks hooks);

}  // namespace zuvo::hub::dictation
