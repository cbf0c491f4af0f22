#pragma once
// Takes becoming History rows: the row object of a take record, the History side of
// `WriteAhead`, `Attempt`, `Take` and `RecoveredTake`, the recovery of a spooled take, the cap of
// 2000 rows, the deletion of one local row, and the word series of the signed-in account. All
// but the word-series reader run on the History thread with the owner.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/dictation/history/history_owner.h"
#include "hub/dictation/history/take_record.h"
#include "hub/dictation/spool/spool_manifest.h"

namespace zuvo::hub::dictation::history {

// The History row of a record; none when its id is not a History id (a UUID).
std::optional<nlohmann::json> take_record_to_row(const TakeRecord& record, const HistoryContext& context);

void apply_write_ahead(HistoryOwner& owner, const TakeRecord& record);
void apply_attempt(HistoryOwner& owner, std::string_view take_id);
void apply_take(HistoryOwner& owner, const TakeRecord& record, const SpoolHandOff& hand_off);
void apply_recovered_take(HistoryOwner& owner, std::string_view spool_id);

// Turns a spool into a row with its recording: origin "kept_from_saved_recordings" when `kept`,
// else "recovered_after_close". Spools under 8000 bytes of audio are removed without a row.
void recover_spooled_take(HistoryOwner& owner, std::string_view spool_id, const std::optional<Manifest>& manifest,
                          bool kept);

// Cuts the oldest rows beyond the cap (rows waiting behind Undo stay); answers them.
std::vector<nlohmann::json> trim_rows_to_cap(HistoryOwner& owner);
// After the caller's save: removes the cut rows' recordings when saved, else puts the rows back.
void finish_row_cap(HistoryOwner& owner, std::vector<nlohmann::json> cut, bool saved);
// Deletes one local row and its recording; a row with a `journalOwner` only for that account.
std::pair<bool, std::optional<nlohmann::json>> delete_local_row(HistoryOwner& owner, std::string_view id,
                                                                const std::optional<std::string>& account);

// Publishes the (time, words) series of the signed-in account's rows.
void publish_word_series(const HistoryOwner& owner);
// A copy of the series when it was published for `account` (none == none), else empty.
// Thread-safe.
std::vector<std::pair<std::int64_t, std::int64_t>> word_series_for(const std::optional<std::string>& account);

inline constexpr std::size_t kMinRecoveredAudioBytes = 8000;

}  // namespace zuvo::hub::dictation::history
