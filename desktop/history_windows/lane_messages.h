#pragma once
// The reading lane commands that History sends to the account store (library pages, projections,
// collection epochs, follow checks) and the readers of their replies. Builders return new JSON
// objects (members in byte order when written); readers never fail: a reply of the wrong shape
// reads as none, empty, false or 0. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/library_rows.h"

namespace zuvo::desktop::history_windows {

// The most rows one `history_page` asks for.
inline constexpr std::uint64_t kHistoryPageMaxRows = 512;

// (entry id, current text) of one entry whose account row is followed.
using FollowedEntry = std::pair<std::string, std::string>;

// {"before_day"?, "command":"history_page", "min_rows"}: 0 rows asks for 1, more than 512 for 512.
nlohmann::json history_page_command(std::optional<std::int64_t> before_day, std::uint64_t min_rows);
// "favorites" for a key of "library:favorite:…", else "history"; also the lane of the request.
std::string_view library_key_collection(std::string_view key);
// One entity of a local entry id or a "library:" key, limit 1.
nlohmann::json projection_page_for_key(std::string_view key);
nlohmann::json projection_page_for_collection(std::string_view collection);
// Asks for the "history" and "usage" epochs.
nlohmann::json collection_epochs_command();
// One {"keys":[id],"text"} row per followed entry, in order.
nlohmann::json history_follow_rows(std::span<const FollowedEntry> followed);
nlohmann::json history_follow_command(std::span<const FollowedEntry> followed);

// A page of account rows as read.
struct PageOfRows {
  std::optional<std::int64_t> more;  // the `before_day` of the next older page, when there is one
  std::vector<AccountLibraryRow> rows;
  std::uint64_t total = 0;
  friend bool operator==(const PageOfRows&, const PageOfRows&) = default;
};

// None when the reply has no `page` object.
std::optional<PageOfRows> history_page_from_reply(const nlohmann::json& reply);
// A copy of the `page` object; none without one or when it lists collections as unavailable.
std::optional<nlohmann::json> history_reply_page(const nlohmann::json& reply);
// The live rows of a page's `entities`.
std::vector<AccountLibraryRow> library_rows_from_reply(const nlohmann::json& page);
// "<collection_epoch as JSON text>:<view_revision>": equal keys mean an unchanged view. None
// without a usable `view_revision`.
std::optional<std::string> history_view_key(const nlohmann::json& reply);

// A counter given as a non-negative JSON integer or as decimal digits with an optional "+".
std::optional<std::uint64_t> read_lane_counter(const nlohmann::json& value);

struct CollectionEpochs {
  std::uint64_t history = 0;
  std::uint64_t usage = 0;
  friend bool operator==(const CollectionEpochs&, const CollectionEpochs&) = default;
};
std::optional<CollectionEpochs> collection_epochs_from_reply(const nlohmann::json& reply);

// True when the reply's `receipt.capture_id` and `take_id` are the same UUID, in any letter case.
bool receipt_matches_take(const nlohmann::json& reply, std::string_view take_id);

// (followed entry id, deleted) or (followed entry id, the account's text).
using FollowOutcome = LibraryEditOutcome;
// The readable outcomes of `follow.rows`, in reply order; an outcome's `index` names its entry in
// `followed`.
std::vector<FollowOutcome> follow_outcomes_from_reply(const nlohmann::json& reply,
                                                      std::span<const FollowedEntry> followed);

}  // namespace zuvo::desktop::history_windows
