#include "hub/agent/agent_host.h"

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::agent {

EarlyAgentVoice early_start_agent_voice(shell::App&) { return {}; }

void start_agent_host(shell::App&, EarlyAgentVoice) {
  platform::stage_log_write("agent host", "unavailable no agent server");
}

}  // namespace zuvo::hub::agent
