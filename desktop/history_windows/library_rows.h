#pragma once
// Account-library dictations as rows for the History view, and the selectors the history owner
// runs over `history.json` entries: id matching, id paging, library edits and their answers, and
// the saved recordings of one account. A missing or ill-typed field reads as absent. Pure and
// thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/history_entry.h"

namespace zuvo::desktop::history_windows {

struct LibraryDevice {
  std::string platform;
  std::string name;
  std::optional<std::string> device_id;
  friend bool operator==(const LibraryDevice&, const LibraryDevice&) = default;
};

struct LibrarySourceApp {
  std::optional<std::string> state;
  nlohmann::json value;  // null when absent
  friend bool operator==(const LibrarySourceApp&, const LibrarySourceApp&) = default;
};

struct AccountLibraryRow {
  std::string entity;
  std::string generation;
  std::optional<std::string> text;
  std::optional<std::string> capture_id;
  std::optional<std::string> source;
  std::optional<std::string> title;
  std::optional<std::string> original_text;
  std::optional<LibraryDevice> device;
  std::optional<LibrarySourceApp> source_app;
  std::optional<std::string> website;      // a valid host name only
  std::optional<std::int64_t> occurred_ms;  // Unix milliseconds
  friend bool operator==(const AccountLibraryRow&, const AccountLibraryRow&) = default;
};

// None without a text `entity` or a usable `generation`, and for "delivery:" entities.
std::optional<AccountLibraryRow> read_account_library_row(const nlohmann::json& entity);

// Alias ids of a row: its capture id, then its entity key after "history:".
std::vector<std::string> history_row_aliases(const AccountLibraryRow& row);

// Finished entries (or entries without a state) of this owner whose id is one of `ids`.
bool entry_matches_ids(const std::optional<std::string>& journal_owner, std::span<const std::string> ids,
                       const HistoryEntry& entry);
// Skips while `remaining` is above 0 (counting it down), then gives the entry's lower-case id.
std::optional<std::string> entry_id_step(std::size_t& remaining, const HistoryEntry& entry);

struct LibraryEdit {
  std::string id;
  std::string from;
  std::string text;
  friend bool operator==(const LibraryEdit&, const LibraryEdit&) = default;
};
std::optional<LibraryEdit> read_library_edit(const HistoryEntry& entry);

struct LibraryEditDeleted {
  friend bool operator==(const LibraryEditDeleted&, const LibraryEditDeleted&) = default;
};
// (id, deleted) or (id, new text).
using LibraryEditOutcome = std::pair<std::string, std::variant<LibraryEditDeleted, std::string>>;
std::optional<LibraryEditOutcome> read_library_edit_outcome(std::span<const std::string> edited_ids,
                                                            const nlohmann::json& item);

std::optional<std::pair<std::string, HistoryRecordingRef>> read_account_recording(std::string_view account,
                                                                                  const HistoryEntry& entry);

}  // namespace zuvo::desktop::history_windows
