#include "hub/platform/update/update_framework.h"

namespace zuvo::hub::platform {

void run_update_framework_startup() {
  // No installer hooks exist for this build: it is not installed through the
  // update framework, so an ordinary start simply goes on.
}

}  // namespace zuvo::hub::platform
