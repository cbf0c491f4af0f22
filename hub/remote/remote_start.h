#pragma once
// The phone remote as start-up sees it. Not built yet.

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub::remote {

// Starts the phone remote; stage line "remote". An error fails the hub's setup.
base::Status start_remote(shell::App& app);

}  // namespace zuvo::hub::remote
