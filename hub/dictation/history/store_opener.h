#pragma once
// How the History owner gets its store: the History folder's history store (two locks, owner
// marker, confirmed publications) with the sealer that seals its rows to the user. The opener is
// called once, on the History thread; what it gives is used by that thread only.

#include <filesystem>
#include <functional>
#include <memory>

#include "base/error.h"
#include "desktop/history/store/history_store.h"
#include "desktop/history_windows/history_sealer.h"
#include "os/protect/protected_store.h"

namespace zuvo::hub::dictation::history {

struct OpenedStore {
  desktop::history::store::HistoryStore store;
  desktop::history_windows::PayloadSealer sealer;
};

using StoreOpener = std::function<base::Result<OpenedStore>(const std::filesystem::path& folder)>;

// Opens the folder's store in the Windows format ("writer_lock_busy" while another writer holds
// it), writing through `publisher` (by default a staged file renamed over the target), and seals
// rows with `protect` under the history label. `protect` must not be null.
StoreOpener history_store_opener(std::shared_ptr<os::ProtectedStore> protect,
                                 desktop::history::store::SourcePublisher publisher =
                                     desktop::history::store::write_file_staged);

}  // namespace zuvo::hub::dictation::history
