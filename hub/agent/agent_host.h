#pragma once
// The agent host and its voice as start-up sees them. Not built yet.

#include "hub/shell/app.h"

namespace zuvo::hub::agent {

// The read-aloud and agent voice pieces started early, handed to the agent host.
struct EarlyAgentVoice {};

EarlyAgentVoice early_start_agent_voice(shell::App& app);
// Creates the agent's windows and pages; stage line "agent host".
void start_agent_host(shell::App& app, EarlyAgentVoice voice);

}  // namespace zuvo::hub::agent
