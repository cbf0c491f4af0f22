#pragma once
// The platform half of start-up, on the main thread inside the setup step:
// data folder, stage log, "Hub starting", settings, crash reporting, identity,
// cloud pieces, sign-in, the developer access step, then the services.

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub::platform {

// True: go on with the product areas. False: a developer-channel build
// without developer access stops here. Errors fail the setup step.
base::Result<bool> platform_start(shell::App& app);

// Starts the thread "zuvo-network-watch" once per process; later calls do nothing.
void start_network_watch();

}  // namespace zuvo::hub::platform
