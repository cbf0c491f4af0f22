#include "hub/dictation/history_library/touch_view.h"

namespace zuvo::hub::dictation::history_library {

void touch_history_view(history::HistoryOwner& owner, const HistoryViewCaches& caches) {
  if (caches.drop_library_view) caches.drop_library_view();
  if (caches.prune_app_artwork) caches.prune_app_artwork();
  history::mark_history_changed(owner);
}

}  // namespace zuvo::hub::dictation::history_library
