#pragma once
// Operations on the history row list: find, add, replace and remove entries by id, apply a batch,
// and pick the ids that retention, an owner filter or the entry limit select. Locked rows are never
// changed, replaced or removed here. The list stays newest first. Ids are UUID texts in either
// case; ids given back are lower case. Plain functions; the history owner serialises calls.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_row.h"
#include "desktop/history_windows/history_rules.h"

namespace zuvo::desktop::history_windows {

// The most entries kept, before the allowance for entries that only this PC holds.
inline constexpr std::size_t kHistoryEntryLimit = 2000;

struct HistoryBatch {
  std::vector<HistoryEntry> entries;
  std::vector<std::pair<std::string, std::string>> text_updates;  // (id, new text)
};

// The entry of the readable row with this id, or none.
const HistoryEntry* find_named_record(const HistoryRows& rows, std::string_view id);
HistoryEntry* find_named_record(HistoryRows& rows, std::string_view id);
// The entry of the readable row with this id, to be changed in place: its sealed copy is dropped
// so that the next write seals the change. None when there is no such readable row.
HistoryEntry* entry_to_change(HistoryRows& rows, std::string_view id);
// Any row, readable or locked.
bool history_has_row(const HistoryRows& rows, std::string_view id);

// Adds a readable row; false when the id is not a UUID or a row with that id exists.
bool add_history_entry(HistoryRows& rows, HistoryEntry entry);
// Replaces the entry of a readable row still pending or attempting, else adds; true when changed.
bool put_history_entry(HistoryRows& rows, HistoryEntry entry);
// Takes the readable row with this id out and gives its entry.
std::optional<HistoryEntry> remove_history_entry(HistoryRows& rows, std::string_view id);

// Settled, unprotected entries older than now minus `days`; empty for 0 days.
std::vector<std::string> retention_candidate_ids(const HistoryRows& rows, std::uint32_t days, std::int64_t now_ms,
                                                 const IdSet& protected_ids);
// Readable entries whose `journalOwner` is exactly `owner`.
std::vector<std::string> journal_owner_entry_ids(const HistoryRows& rows, std::string_view owner);

void apply_history_batch(HistoryRows& rows, const HistoryBatch& batch);

// Ids to remove to bring the list within the entry limit, oldest unprotected first to go.
std::vector<std::string> trim_history_ids(const HistoryRows& rows, const std::optional<IdSet>& favourite_ids,
                                          std::span<const IdSet> held_id_sets);

// The start of the spool replay: all row ids (upper case, locked rows too), twice.
struct SpoolReplayContext {
  std::set<std::string> known_ids;
  std::set<std::string> history_ids;
};
SpoolReplayContext spool_replay_context(const HistoryRows& rows);

}  // namespace zuvo::desktop::history_windows
