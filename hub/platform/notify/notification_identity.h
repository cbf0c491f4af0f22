#pragma once
// The hub's application identity for desktop notifications.

#include "base/error.h"

namespace zuvo::hub::platform {

// Registers the identity. Not built for this desktop yet: answers "unsupported".
base::Status register_app_notification_identity();

}  // namespace zuvo::hub::platform
