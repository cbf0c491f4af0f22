#pragma once
// The dictation area as start-up sees it. Starting it starts the per-app rules; the rest is not
// built yet.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub::dictation {

// Starts the dictation pieces; an error fails the hub's setup.
base::Status start_dictation(shell::App& app);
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
