#pragma once
// The artwork key set: the applications whose artwork was handed to the app artwork thread during
// this run (keys "account|platform:identity"). The History thread claims keys; the artwork thread
// gives back the keys it could not publish, so a later dictation hands them over anew.
// Thread-safe: one lock, held only around each check-and-record or removal.

#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "desktop/history_windows/history_entry.h"

namespace zuvo::hub::dictation::history_library {

class ArtworkKeys {
 public:
  // The new key of the entry's application, or none when the entry names no application or the
  // key is already in the set.
  std::optional<std::string> claim(std::string_view account, const desktop::history_windows::HistoryEntry& entry);
  void release(std::span<const std::string> keys);
  bool contains(std::string_view key) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> keys_;
};

// The one set of the hub process.
ArtworkKeys& process_artwork_keys();

}  // namespace zuvo::hub::dictation::history_library
