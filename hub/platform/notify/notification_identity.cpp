#include "hub/platform/notify/notification_identity.h"

namespace zuvo::hub::platform {

base::Status register_app_notification_identity() {
  return base::fail("unsupported", "notification identity registration is not built for this desktop");
}

}  // namespace zuvo::hub::platform
