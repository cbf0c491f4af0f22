#include "hub/dictation/history/history_deletes.h"

#include <vector>

#include <fmt/format.h>

#include "desktop/history_windows/favorites.h"
#include "hub/dictation/history/history_log.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLibraryPrefix = "library:";

bool owned_by(const json& row, const std::optional<std::string>& account) {
  auto own = row.find("journalOwner");
  return own == row.end() || !own->is_string() || (account && own->get<std::string>() == *account);
}

void remove_recording_of(const HistoryOwner& owner, const json& row) {
  if (auto file = row_recording_file(row)) {
    std::error_code ignored;
    std::filesystem::remove(owner.folder / std::string(kRecordingsFolder) / *file, ignored);
  }
}

}  // namespace

json owed_deletes_json(const std::map<std::string, std::set<std::string>>& owed) {
  json accounts = json::object();
  for (const auto& [key, keys] : owed) {
    if (!keys.empty()) accounts[key] = json(std::vector<std::string>(keys.begin(), keys.end()));
  }
  return json{{"accounts", std::move(accounts)}, {"version", 1}};
}

void save_library_deletes(HistoryOwner& owner) {
  if (!owner.on()) return;
  auto written = owner.store->publish_source("history-deletes.json", owed_deletes_json(owner.owed_library_deletes).dump());
  if (!written) history_log(fmt::format("library deletes not saved ({}); kept this run", written.error().code));
}

void commit_pending_deletes(HistoryOwner& owner, std::string_view reason, const std::optional<std::string>& account) {
  auto pending = std::move(owner.pending_deletion);
  owner.pending_deletion.reset();
  if (!pending) return;
  const auto owed_before = owner.owed_library_deletes;
  const std::string account_key =
      account ? history_account_key(history_environment(owner), *account) : std::string();

  std::size_t counted = 0;
  std::vector<json> removed;
  for (const auto& key : pending->keys) {
    if (key.starts_with(kLibraryPrefix)) {
      if (!account) continue;
      owner.owed_library_deletes[account_key].insert(key);
      ++counted;
      continue;
    }
    const json* row = hw::find_named_record(owner.rows, key);
    if (!row || !owned_by(*row, account)) continue;
    auto taken = hw::remove_history_entry(owner.rows, key);
    if (taken) removed.push_back(std::move(*taken));
  }
  if (!removed.empty()) {
    if (!save_history_rows(owner, "delete")) {
      // The rows come back into view rather than vanishing from memory only.
      for (auto& row : removed) hw::add_history_entry(owner.rows, std::move(row));
      removed.clear();
    }
  }
  for (const auto& row : removed) {
    remove_recording_of(owner, row);
    ++counted;
    if (account && hw::history_json_library_saved(row) && hw::history_json_journal_owner(row) == *account) {
      owner.owed_library_deletes[account_key].insert(hw::history_json_id(row));
    }
  }
  history_log(fmt::format("deleted {} of {} rows ({})", counted, pending->keys.size(), reason));
  if (owner.owed_library_deletes != owed_before) save_library_deletes(owner);
  mark_history_changed(owner);
}

std::size_t delete_behind_undo(HistoryOwner& owner, std::span<const std::string> ids) {
  const auto account = owner.signed_in();
  commit_pending_deletes(owner, "a new delete", account);
  if (!owner.on()) return 0;
  PendingDeletion waiting;
  for (const auto& id : ids) {
    const json* row = hw::find_named_record(owner.rows, id);
    if (!row || !owned_by(*row, account)) continue;
    waiting.keys.insert(hw::history_json_id(*row));
  }
  if (waiting.keys.empty()) return 0;
  waiting.deadline = Clock::now() + kUndoWindow;
  const std::size_t n = waiting.keys.size();
  owner.pending_deletion = std::move(waiting);
  history_log(fmt::format("delete waits behind Undo: {} rows", n));
  mark_history_changed(owner);
  return n;
}

bool undo_pending_delete(HistoryOwner& owner) {
  if (!owner.pending_deletion) return false;
  owner.pending_deletion.reset();
  history_log("delete undone");
  mark_history_changed(owner);
  return true;
}

void sign_out_rows(HistoryOwner& owner, const std::string& account, bool /*flag*/) {
  if (!owner.on()) return;
  commit_pending_deletes(owner, "sign-out", account);
  owner.last_library_step = Clock::now();
  if (owner.context && owner.context->library_pass) owner.context->library_pass(owner);

  std::vector<json> taken;
  for (const auto& id : hw::journal_owner_entry_ids(owner.rows, account)) {
    if (auto row = hw::remove_history_entry(owner.rows, id)) taken.push_back(std::move(*row));
  }
  if (taken.empty()) return;
  if (!save_history_rows(owner, "sign-out")) {
    history_log(fmt::format("sign-out: History not saved; {} of the account's rows kept", taken.size()));
    for (auto& row : taken) hw::add_history_entry(owner.rows, std::move(row));
    return;
  }
  std::vector<std::string> ids;
  for (const auto& row : taken) {
    remove_recording_of(owner, row);
    ids.push_back(hw::history_json_id(row));
  }
  if (hw::remove_deleted_favorites(owner.favorites, ids)) {
    if (auto saved = save_history_favorites(owner); !saved) {
      history_log("sign-out: favorites not saved: " + saved.error().code);
    }
  }
  history_log(fmt::format("sign-out: {} of the account's rows left this PC", taken.size()));
  mark_history_changed(owner);
}

}  // namespace zuvo::hub::dictation::history
