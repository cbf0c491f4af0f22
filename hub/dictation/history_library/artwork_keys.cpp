#include "hub/dictation/history_library/artwork_keys.h"

#include "desktop/history_windows/app_labels.h"

namespace zuvo::hub::dictation::history_library {

std::optional<std::string> ArtworkKeys::claim(std::string_view account,
                                              const desktop::history_windows::HistoryEntry& entry) {
  std::lock_guard lock(mutex_);
  return desktop::history_windows::claim_app_artwork_key(keys_, account, entry);
}

void ArtworkKeys::release(std::span<const std::string> keys) {
  std::lock_guard lock(mutex_);
  for (const auto& key : keys) keys_.erase(key);
}

bool ArtworkKeys::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return keys_.contains(std::string(key));
}

ArtworkKeys& process_artwork_keys() {
  static ArtworkKeys keys;
  return keys;
}

}  // namespace zuvo::hub::dictation::history_library
