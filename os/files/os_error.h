#pragma once
// Turns an errno value into an Error with a code callers can branch on. For os/ only.

#include <string_view>

#include "base/error.h"

namespace zuvo::os {

// ENOENT → "not_found", EEXIST → "already_exists", EACCES/EPERM → "permission_denied",
// ELOOP → "symbolic_link", anything else → "io". The message names the step and the system text.
base::Error errno_error(int err, std::string_view what);

}  // namespace zuvo::os
