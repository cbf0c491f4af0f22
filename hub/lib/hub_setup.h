#pragma once
// The setup step: run once on the main thread when the shell's loop is ready.
// Brings the hub up in its fixed order; an error makes the shell stop.

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub {

base::Status hub_setup(shell::App& app);
// The agent's shared state, its host and its settings hooks; cannot fail.
base::Status start_agent(shell::App& app);

}  // namespace zuvo::hub
