#pragma once
// The favourites of this PC and their file `favorites.json`: always written as one envelope
// ({"Ciphertext","Kind":"favorites","NativePayloadVersion":1,"Owner":"windows-dpapi-v1"}) sealing
// {"items","localEditRevisions","version":1}; read also in the older plain forms (the object, or a
// bare array of items). A file that cannot be read or understood marks the store unreadable, and
// an unreadable store is never written, so the damaged file stays. Pure apart from the sealer.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "desktop/history_windows/history_sealer.h"

namespace zuvo::desktop::history_windows {

struct FavoritesStore {
  std::vector<nlohmann::json> items;                                // objects, newest first
  nlohmann::json local_edit_revisions = nlohmann::json::object();  // carried through untouched
  bool unreadable = false;
  friend bool operator==(const FavoritesStore&, const FavoritesStore&) = default;
};

// Never fails: blank text is an empty store; anything not understood sets `unreadable`.
FavoritesStore read_favorites_file(std::string_view text, const PayloadSealer& sealer);

// The bytes of `favorites.json`, or "favorites_unreadable", "encode_failed", "seal_failed".
base::Result<std::string> seal_favorites_payload(const FavoritesStore& store, const PayloadSealer& sealer);

// Removes the items whose `id` names one of `ids` (as UUIDs, either case); true when any went.
// An unreadable store is left alone.
bool remove_deleted_favorites(FavoritesStore& store, std::span<const std::string> ids);

// Position of the first item whose `id` names the same UUID as `id`.
std::optional<std::size_t> favorite_item_index(std::span<const nlohmann::json> items, std::string_view id);

}  // namespace zuvo::desktop::history_windows
