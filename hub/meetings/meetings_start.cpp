#include "hub/meetings/meetings_start.h"

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::meetings {

base::Status start_meetings(shell::App&) {
  platform::stage_log_write("meeting session", "state=unavailable");
  return base::ok();
}

void close_meetings_storage(shell::App&) {}

}  // namespace zuvo::hub::meetings
