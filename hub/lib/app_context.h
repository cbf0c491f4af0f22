#pragma once
// The application context, built once on a thread of its own with an 8 MiB
// stack (the generated builder needs a deep stack).

#include "hub/context/app_context.h"

namespace zuvo::hub {

// Stops the process when the thread cannot start ("unable to create thread
// with 8MiB stack"); ends it with 101 when the builder fails.
context::AppContext build_app_context();

}  // namespace zuvo::hub
