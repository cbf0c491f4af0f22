#pragma once
// The lane commands that carry History entries into the account library, and the look-ups that
// tie a "library:" key or a local entry id to a row of a library page. A page is the `page`
// object of a library reply; its `entities` are read as account-library rows (tombstones and
// unreadable entities left out). Every shape problem gives none or the outcome named below,
// never an error. Pure and thread-safe, except `mark_entry_library_saved`, which changes the
// rows it is given.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/app_labels.h"
#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_row.h"
#include "desktop/history_windows/library_rows.h"

namespace zuvo::desktop::history_windows {

inline constexpr std::string_view kLibraryKeyPrefix = "library:";

// The `finalize_text` command that publishes one entry; none when its `date` is not RFC 3339.
// `time_zone` is the local IANA zone name (null in the command when none); `device` adds
// `capture_device`.
std::optional<nlohmann::json> finalize_text_command(const HistoryEntry& entry, std::uint64_t history_epoch,
                                                    std::uint64_t usage_epoch,
                                                    const std::optional<std::string>& time_zone,
                                                    const std::optional<SourceDevice>& device);

// A text edit of a library row: the `mutate_batch` update, or why none is built: `missing` (no
// such row with a text, or no text `collection_epoch`), `changed` (the row's text is no longer
// `from`), `unchanged` (the new text is empty or already the row's text).
struct LibraryTextEdit {
  enum class Kind : std::uint8_t { command, missing, changed, unchanged };
  Kind kind = Kind::missing;
  nlohmann::json command;  // null unless kind is command
};
LibraryTextEdit library_text_edit_command(const nlohmann::json& page, std::string_view key, std::string_view from,
                                          std::string_view text);

// The `mutate_batch` delete of the row a "library:" key names; none without such a row or
// without a text `collection_epoch`.
std::optional<nlohmann::json> library_delete_command(const nlohmann::json& page, std::string_view key);

// Deleting a key (a "library:" key or a local entry id): the command; `gone` when no row matches
// and the caller assumes it gone; `not_found` otherwise.
struct LibraryDelete {
  enum class Kind : std::uint8_t { command, gone, not_found };
  Kind kind = Kind::not_found;
  nlohmann::json command;  // null unless kind is command
};
LibraryDelete library_delete_for_key(const nlohmann::json& page, std::string_view key, bool assume_gone);

// "library:" and the entity key of the first non-favourite row one of whose alias ids equals
// `id` (ASCII case ignored); none when no row matches.
std::optional<std::string> library_key_for_local_id(const nlohmann::json& page, std::string_view id);

// The text of the first row a "library:" key names; none for other keys, no row or no text.
std::optional<std::string> library_row_text(std::span<const AccountLibraryRow> rows, std::string_view key);

// True when `keys` (lower-case texts) names the row: through a lower-cased alias id (never for
// favourites), or as "library:" and its entity key, lower-cased.
bool library_row_in_key_set(const AccountLibraryRow& row, const std::set<std::string>& keys);

// {"collection": collection, "command": "project"}.
nlohmann::json project_command(std::string_view collection);

// Sets `librarySaved` true on the first row whose id is the UUID `id` and drops its sealed copy;
// false when `id` is not a UUID or that row is missing or locked.
bool mark_entry_library_saved(HistoryRows& rows, std::string_view id);

}  // namespace zuvo::desktop::history_windows
