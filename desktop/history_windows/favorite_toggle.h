#pragma once
// Starring and unstarring one history entry in the local favourites list. The list changes only
// when the toggle succeeds. Pure and thread-safe.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/history_windows/favorites.h"
#include "desktop/history_windows/history_row.h"
#include "desktop/history_windows/history_rules.h"

namespace zuvo::desktop::history_windows {

enum class FavoriteRefusal : std::uint8_t { unreadable, not_found, not_allowed };

// The favourite item of `entry` made at `now_ms`: `id` (upper-case UUID or null), `text`,
// `appName` (null when blank), `bundleId` null, `exe` (base name or null) and `date` (UTC, whole
// seconds).
nlohmann::json favorite_item_of(const HistoryEntry& entry, std::int64_t now_ms);

// Removes the item of `id` when there is one (answers false), else stars the entry of `id`
// (answers true). Refuses while `store` is unreadable, for an entry that does not exist or belongs
// to another journal owner than `owner`, and for one whose delivery is still in flight or whose
// text was private.
std::expected<bool, FavoriteRefusal> toggle_entry_favorite(const HistoryRows& rows, FavoritesStore& store,
                                                           std::string_view id, const std::optional<std::string>& owner,
                                                           std::int64_t now_ms);

// The lower-case ids of the items that name a UUID.
IdSet favorite_id_set(const FavoritesStore& store);

}  // namespace zuvo::desktop::history_windows
