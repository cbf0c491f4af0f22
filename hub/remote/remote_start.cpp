#include "hub/remote/remote_start.h"

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::remote {

base::Status start_remote(shell::App&) {
  platform::stage_log_write("remote", "off: the Remote is not built for this desktop");
  return base::ok();
}

}  // namespace zuvo::hub::remote
