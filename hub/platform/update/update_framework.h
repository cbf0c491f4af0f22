#pragma once

namespace zuvo::hub::platform {

// The installer and update framework's start-up routine, with its default
// settings. It handles the framework's own install hooks and returns for an
// ordinary start.
void run_update_framework_startup();

}  // namespace zuvo::hub::platform
