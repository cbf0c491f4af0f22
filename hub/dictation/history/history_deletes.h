#pragma once
// Rows leaving History: the deletion waiting 8 seconds behind Undo and its commit, the owed
// library deletes kept in `history-deletes.json`, and the removal of an account's rows at
// sign-out. All run on the History thread with the owner.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hub/dictation/history/history_owner.h"

namespace zuvo::hub::dictation::history {

inline constexpr std::chrono::seconds kUndoWindow{8};

// Makes the waiting deletion final: local rows go with their recordings (one save), "library:"
// keys become owed library deletes of `account` (dropped without one). `reason` goes to the log.
void commit_pending_deletes(HistoryOwner& owner, std::string_view reason, const std::optional<std::string>& account);

// `Delete`: commits any waiting deletion ("a new delete"), then puts the named rows that exist in
// the account scope behind Undo; answers how many now wait (0: nothing waits).
std::size_t delete_behind_undo(HistoryOwner& owner, std::span<const std::string> ids);
// `UndoDelete`: true when a waiting deletion was dropped (its rows come back untouched).
bool undo_pending_delete(HistoryOwner& owner);

// `SignOut`: the account's rows leave this PC with their recordings and stars; when the save
// fails they all stay. Does nothing while History is off.
void sign_out_rows(HistoryOwner& owner, const std::string& account, bool flag);

// Writes the owed library deletes to `history-deletes.json`; on failure they are kept this run.
void save_library_deletes(HistoryOwner& owner);
// {"accounts": {account key: [keys, sorted]}, "version": 1}.
nlohmann::json owed_deletes_json(const std::map<std::string, std::set<std::string>>& owed);

}  // namespace zuvo::hub::dictation::history
