#include "hub/dictation/history/store_opener.h"

namespace zuvo::hub::dictation::history {

StoreOpener history_store_opener(std::shared_ptr<os::ProtectedStore> protect,
                                 desktop::history::store::SourcePublisher publisher) {
  return [protect = std::move(protect),
          publisher = std::move(publisher)](const std::filesystem::path& folder) -> base::Result<OpenedStore> {
    if (!protect) return base::fail("invalid_request", "no protected store");
    auto store = desktop::history::store::open_history_store(folder, std::nullopt, true, publisher);
    if (!store) return std::unexpected(store.error());
    // The sealer shares the protected store so that it lives as long as the owner's copy.
    desktop::history_windows::PayloadSealer sealer{
        [protect](std::string_view plain) { return protect->protect(plain, desktop::history_windows::kHistorySealLabel); },
        [protect](std::string_view sealed) {
          return protect->unprotect(sealed, desktop::history_windows::kHistorySealLabel);
        },
    };
    return OpenedStore{std::move(*store), std::move(sealer)};
  };
}

}  // namespace zuvo::hub::dictation::history
