#pragma once
// `build_history_page`: the History screen's page model for `dictation_history_page`, built from
// the rows of `history.json`, the account-library rows and the request; and its JSON for the front
// end. Reads only; every call starts afresh. Pure and thread-safe.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/history_row.h"
#include "desktop/history_windows/history_rules.h"
#include "desktop/history_windows/library_rows.h"
#include "desktop/history_windows/page_rows.h"
#include "desktop/history_windows/page_search.h"

namespace zuvo::desktop::history_windows {

enum class LibraryMode : std::uint8_t { all, this_device, library };

struct SavedLibraryChoice {
  std::string account;
  LibraryMode mode = LibraryMode::all;
};

struct HistoryLibraryContext {
  std::optional<std::string> account;  // the signed-in account; none: this PC only, no picker
  std::vector<AccountLibraryRow> rows;
  std::optional<std::string> device_id;
  std::string library_label;  // e.g. "Account library"
  std::optional<SavedLibraryChoice> saved_choice;
  IdSet favorite_ids;  // lower-case ids of the favourites
  bool favorites_unreadable = false;
  std::map<std::string, std::string> artworks;  // app key -> artwork (a data URL)
};

struct HistoryPageInputs {
  std::span<const HistoryRow> entries;  // `history.json` in file order; locked rows are skipped
  IdSet pending_deletions;              // lower-case ids
  IdSet running_retries;                // lower-case ids
  std::optional<std::string> journal_owner;
  std::optional<std::string> journal_environment;
  DeliveryNoticeText delivery_notice;
};

struct HistoryChoice {
  std::string value;
  std::string label;
  std::uint64_t count = 0;
  bool is_app = false;  // apps also carry `appKnown` and `icon`
  bool app_known = false;
  std::optional<std::string> icon;
  friend bool operator==(const HistoryChoice&, const HistoryChoice&) = default;
};

struct LibraryPicker {
  std::string shown;
  std::string label;
  std::vector<HistoryChoice> options;
};

struct HistoryEmptyState {
  std::string title;
  std::optional<std::string> line;
  std::optional<std::string> clear;
  friend bool operator==(const HistoryEmptyState&, const HistoryEmptyState&) = default;
};

struct HistoryPageGroup {
  std::string title;
  std::vector<HistoryPageRow> rows;
};

struct HistoryPage {
  std::vector<HistoryPageGroup> groups;
  bool older_days = false;
  bool more = false;
  std::uint64_t count = 0;
  std::optional<HistoryEmptyState> empty;
  std::optional<std::string> others;
  HistoryFilter filter = HistoryFilter::all;
  std::vector<HistoryChoice> filters;
  std::optional<std::string> app;
  std::vector<HistoryChoice> apps;
  std::optional<LibraryPicker> picker;
  std::optional<std::string> favorites_problem;
  bool new_favorite = false;
  std::optional<std::string> undo;
  std::map<std::string, std::string> artworks;
};

// Without an account: `this_device`; with one, the saved mode when saved for that account, else
// `all`.
LibraryMode history_library_mode(const std::optional<std::string>& account,
                                 const std::optional<SavedLibraryChoice>& saved);

HistoryPage build_history_page(const HistoryPageInputs& inputs, const HistoryPageRequest& request,
                               const HistoryLibraryContext& library, std::int64_t now_ms);

// The page as the front end reads it: keys in their fixed order, absent values as null (a row's
// `cleanupLabel` is left out instead).
nlohmann::ordered_json history_page_json(const HistoryPage& page);

}  // namespace zuvo::desktop::history_windows
