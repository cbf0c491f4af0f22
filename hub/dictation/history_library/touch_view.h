#pragma once
// `touch_history_view`: the History view's data changed. Drops the cached library view and the
// artwork of apps no page asked for, raises the view revision and schedules one
// `dictation://history` event 150 ms on unless one is pending, so a burst of changes gives one
// event. History thread only.

#include <functional>

#include "hub/dictation/history/history_owner.h"

namespace zuvo::hub::dictation::history_library {

// The owner's view caches; an empty member reads as "no such cache".
struct HistoryViewCaches {
  std::function<void()> drop_library_view;
  std::function<void()> prune_app_artwork;  // drops the artwork of app keys not already asked
};

void touch_history_view(history::HistoryOwner& owner, const HistoryViewCaches& caches);

}  // namespace zuvo::hub::dictation::history_library
