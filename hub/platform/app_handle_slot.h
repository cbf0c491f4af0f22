#pragma once
// A process-wide clone of the application handle, set once by the setup step,
// for threads that were not handed one. Thread-safe.

#include <optional>

#include "hub/shell/app.h"

namespace zuvo::hub::platform {

// Keeps `app`; a second call leaves the first value in place (false).
bool set_app_handle(const shell::App& app);
std::optional<shell::App> app_handle();

}  // namespace zuvo::hub::platform
