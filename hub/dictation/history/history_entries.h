#pragma once
// What the History service itself does with the row list of `history.json` (the rows, their
// order, ids, readers and plain row operations are the history store's, `row_list.h`): the
// selections taken from it in one pass each, the delivery marks, the 2000-row cap with the rows
// waiting behind Undo, and the local retention pick. Locked rows are skipped. Pure functions over
// values; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/history_row.h"
#include "desktop/history_windows/history_rules.h"
#include "desktop/history_windows/row_list.h"

namespace zuvo::hub::dictation::history {

namespace hw = desktop::history_windows;
using hw::HistoryEntry;
using hw::HistoryRow;
using hw::HistoryRows;

inline constexpr std::size_t kRowCap = hw::kHistoryEntryLimit;

// Settled for the user: no state, or delivered (verified or posted), or saved for review.
bool delivery_finished(const HistoryEntry& entry);

// --- selections (readable rows only, in list order)
struct UsageSample {
  std::int64_t at_ms = 0;
  std::int64_t words = 0;
  double seconds = 0;
  friend bool operator==(const UsageSample&, const UsageSample&) = default;
};
using Owner = std::optional<std::string>;
std::vector<UsageSample> owner_usage_samples(const HistoryRows& rows, const Owner& owner);
std::vector<std::pair<std::int64_t, std::int64_t>> owner_word_samples(const HistoryRows& rows, const Owner& owner);
std::vector<std::string> open_delivery_ids(const HistoryRows& rows);
std::vector<std::string> pending_library_saves(const HistoryRows& rows, const Owner& owner);
std::vector<std::pair<std::string, std::string>> delivered_entry_texts(const HistoryRows& rows,
                                                                        std::string_view owner,
                                                                        std::string_view environment);

// --- row operations of the History owner
// Sets `delivery`.`state` to "attempting" and `updatedAt`; false when nothing changed.
bool mark_delivery_attempting(HistoryRows& rows, std::string_view id, std::int64_t now_ms, std::int32_t offset_minutes);
// Marks rows still pending or attempting as interrupted and not typed; answers their ids.
std::vector<std::string> mark_cut_off_takes(HistoryRows& rows, std::int64_t now_ms, std::int32_t offset_minutes);
// Sets `delivery`.`attentionDismissed`; false when already set or no such row.
bool mark_attention_dismissed(HistoryRows& rows, std::string_view id, std::int64_t now_ms);
// Takes out the oldest readable rows beyond `cap`; rows named in `kept` (lower-case ids, such as
// those waiting behind Undo) and locked rows stay, a kept row raising the limit by one. Answers
// the cut entries, oldest last.
std::vector<HistoryEntry> cut_rows_beyond_cap(HistoryRows& rows, const std::set<std::string>& kept,
                                              std::size_t cap = kRowCap);
// Ids of rows older than now − days × 86 400 000 ms and not in flight, leaving out `kept`; none
// when days is 0.
std::vector<std::string> select_expired_rows(const HistoryRows& rows, std::uint32_t days, std::int64_t now_ms,
                                             const std::set<std::string>& kept);
// The file name of the entry's saved recording (`recording`.`file`), or none.
std::optional<std::string> row_recording_file(const HistoryEntry& entry);

// A take or row id cut for log lines: its first 8 bytes, or all of it when it is 8 bytes or
// shorter or its 8th byte ends inside a multi-byte character.
std::string id8(std::string_view id);

}  // namespace zuvo::hub::dictation::history
