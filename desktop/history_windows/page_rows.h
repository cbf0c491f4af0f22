#pragma once
// How one dictation becomes one row of the History page: from a local `history.json` entry or
// from an account-library row. Pure and thread-safe; the context is only read.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_rules.h"
#include "desktop/history_windows/library_rows.h"

namespace zuvo::desktop::history_windows {

struct RowRetry {
  std::string label;
  bool running = false;
  bool enabled = false;
  std::string help;
  std::optional<std::string> problem;
  friend bool operator==(const RowRetry&, const RowRetry&) = default;
};

struct RowAttention {
  std::string chip;
  std::string detail;
  bool copy = false;
  friend bool operator==(const RowAttention&, const RowAttention&) = default;
};

struct RowFavorite {
  bool on = false;
  bool enabled = false;
  std::string label;
  std::string help;
  friend bool operator==(const RowFavorite&, const RowFavorite&) = default;
};

struct HistoryPageRow {
  std::string id;
  std::string time;
  std::optional<std::int64_t> at_ms;
  std::string app;
  std::optional<std::string> heading;
  std::optional<std::string> glyph;
  bool app_known = false;
  std::optional<std::string> icon;
  std::optional<std::string> artwork;
  std::optional<std::string> device_glyph;
  std::string text;
  bool copy = false;
  bool edit = false;
  std::optional<std::string> original;
  bool versions = false;
  bool recording = false;
  bool account_recording = false;
  std::optional<std::string> progress;
  std::optional<std::string> notice;
  std::optional<std::string> cleanup_label;
  std::optional<RowRetry> retry;
  std::optional<RowAttention> attention;
  std::optional<RowFavorite> favorite;
  friend bool operator==(const HistoryPageRow&, const HistoryPageRow&) = default;
};

// The sentence under an attention chip, from the entry's `delivery` (reason, failure cause and
// local recovery disposition); owned by the delivery notices, so passed in.
using DeliveryNoticeText = std::function<std::string(const HistoryEntry& entry)>;

struct RowContext {
  std::int32_t offset_minutes = 0;
  std::int64_t now_ms = 0;
  std::optional<std::string> journal_owner;
  const IdSet* favorite_ids = nullptr;  // lower-case ids; null reads as empty
  bool favorites_unreadable = false;
  const IdSet* running_retries = nullptr;  // lower-case ids
  DeliveryNoticeText delivery_notice;      // empty: no detail
  // Account rows.
  std::optional<std::string> device_id;  // this device
  std::string library_label;             // e.g. "Account library"
  const std::map<std::string, std::string>* artworks = nullptr;  // app key -> artwork
};

// Whether the entry needs attention: state 5 to 9 and not dismissed.
bool entry_needs_attention(const HistoryEntry& entry);
// The app label of a local row: `entry_app_label`, else "Dictation".
std::string local_row_app(const HistoryEntry& entry);

HistoryPageRow local_page_row(const HistoryEntry& entry, const RowContext& context);
HistoryPageRow account_page_row(const AccountLibraryRow& row, const RowContext& context);
// The app label of an account row from its website or source app.
std::optional<std::string> account_row_app_label(const AccountLibraryRow& row);
// The app key ("windows:code.exe") of an account row's source app.
std::optional<std::string> account_row_app_key(const AccountLibraryRow& row);

}  // namespace zuvo::desktop::history_windows
