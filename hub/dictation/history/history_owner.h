#pragma once
// `HistoryOwner`: the dictation History while the hub runs (the rows of `history.json`, the
// deletion waiting behind Undo, the owed library deletes, the confirmed retention, the view
// revision and its pending `dictation://history` event). It lives on the History thread only.
// `HistoryContext` is what History reads of the rest of the hub; an empty member reads as
// "nothing there" (nobody signed in, no setting, no event sink).

#include <chrono>
#include <expected>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "desktop/history_windows/favorites.h"
#include "hub/dictation/history/history_entries.h"
#include "hub/dictation/history/store_opener.h"

namespace zuvo::hub::dictation::history {

struct HistoryOwner;

struct HistoryContext {
  std::function<std::optional<std::string>()> signed_in_account;
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit;
  std::function<std::string()> environment_label;         // "prod", ...
  std::function<std::optional<nlohmann::json>()> retention_setting;  // `retentionDays`
  std::function<std::optional<std::uint32_t>()> policy_maximum_retention_days;
  std::function<std::int32_t()> local_utc_offset_minutes;
  std::function<std::optional<std::string>(std::string_view exe)> app_display_name_of_exe;
  std::function<void(HistoryOwner&)> library_pass;  // the account library step
  std::function<void(std::string from, std::string to, std::string raw)> learn_from_history_edit;
  std::function<void(const nlohmann::json& facts, bool other_row_with_words)> report_first_dictation;
};

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::milliseconds kEventDebounce{150};
inline constexpr std::string_view kHistoryEvent = "dictation://history";
inline constexpr std::string_view kRecordingsFolder = "history-recordings";

struct PendingDeletion {
  std::set<std::string> keys;  // lower-case ids
  SteadyTime deadline{};
};

struct HistoryOwner {
  std::shared_ptr<const HistoryContext> context;
  std::optional<desktop::history::store::HistoryStore> store;  // none: History is off this run
  desktop::history_windows::PayloadSealer sealer;
  std::filesystem::path folder;
  HistoryRows rows;
  desktop::history_windows::FavoritesStore favorites;
  // Retry and compare bookkeeping: rows with one running, and the last failure text per row.
  std::set<std::string> running_retries;
  std::set<std::string> running_compares;
  std::map<std::string, std::string> retry_failures;
  std::map<std::string, std::string> compare_failures;
  std::optional<PendingDeletion> pending_deletion;
  std::map<std::string, std::set<std::string>> owed_library_deletes;  // account key -> library keys
  std::optional<std::pair<std::string, std::uint32_t>> confirmed_retention;
  SteadyTime last_library_step{};
  std::optional<SteadyTime> event_deadline;
  std::uint64_t view_revision = 0;

  bool on() const { return store.has_value(); }
  std::set<std::string> pending_keys() const { return pending_deletion ? pending_deletion->keys : std::set<std::string>{}; }
  std::optional<std::string> signed_in() const;
  std::int32_t offset_minutes() const;
};

// Opens the owner from the History folder through `open_store`: the launch check (a damaged
// `history.json` is set aside), then the sealed rows and the favourites. On any failure, or
// without an opener, the owner is off (logged).
HistoryOwner open_history_owner(std::shared_ptr<const HistoryContext> context, const std::filesystem::path& folder,
                                const StoreOpener& open_store);
// Seals the rows and publishes `history.json`, confirmed by reading it back; true when written. `reason` only goes into the log lines.
bool save_history_rows(HistoryOwner& owner, std::string_view reason);
// Raises the view revision and schedules the event unless one is pending; writes nothing.
void mark_history_changed(HistoryOwner& owner);
// `Edit` of a local row: none on success, else "unavailable", "missing", "changed",
// "not_allowed" or "not_saved".
std::optional<std::string> edit_history_row(HistoryOwner& owner, std::string_view id, std::string_view from,
                                            std::string_view text);

// `Favorite` of a local row: the new star state, or "unavailable", "unreadable", "missing",
// "not_allowed" or "not_saved" (then the stars are as before).
std::expected<bool, std::string> toggle_history_favorite(HistoryOwner& owner, std::string_view id);
// Seals the favourites and writes `favorites.json`; never while they are unreadable.
base::Status save_history_favorites(HistoryOwner& owner);
// The environment label of the cloud configuration ("prod" when the context has none).
std::string history_environment(const HistoryOwner& owner);

// Environment label, ":" and the account id with ASCII letters lowered.
std::string history_account_key(std::string_view environment, std::string_view account);
// `history-retention-confirmed.json`: (account key, days) for a valid file, else none.
std::optional<std::pair<std::string, std::uint32_t>> read_retention_confirmation(const std::optional<std::string>& bytes);
// `history-deletes.json`: account key -> library keys; anything unreadable gives none.
std::map<std::string, std::set<std::string>> load_history_deletes(const std::optional<std::string>& bytes);

// Process-wide: the History writes in progress (raised while `history.json` is written) and
// the known executables (lower-case file name -> the `exe` text of a row). Thread-safe.
std::uint64_t history_write_activity();
std::optional<std::string> known_history_executable(std::string_view file_name);

}  // namespace zuvo::hub::dictation::history
