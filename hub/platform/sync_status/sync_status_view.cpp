#include "hub/platform/sync_status/sync_status_view.h"

namespace zuvo::hub::platform {

SyncView starting_sync_view() {
  SyncView v;
  v.state = "starting";
  return v;
}

std::string sync_view_json(const SyncView& view) { return base::codec::write_json(view); }

}  // namespace zuvo::hub::platform
