#pragma once
// The in-memory entry list of `history.json` and what History does with it: the order (newest
// first by the entry's `date` instant; undated and opaque items last; ties keep their order), the
// selections taken from it in one pass each, and the row operations of the History owner (add,
// remove, find, delivery marks, the row cap). Entries are read field by field; a missing or
// wrongly typed field counts as absent. Pure functions over values; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation::history {

// One element of the entry list: readable (its JSON object) or opaque (only its stored form,
// such as a sealed entry that could not be opened).
struct HistoryItem {
  std::optional<nlohmann::json> object;
  nlohmann::json stored;  // the opaque item as read; null for a readable one

  bool readable() const { return object.has_value(); }
  static HistoryItem of(nlohmann::json entry) { return HistoryItem{std::move(entry), nullptr}; }
};
using HistoryRows = std::vector<HistoryItem>;

inline constexpr std::size_t kRowCap = 2000;

enum class DeliveryStateCode : std::uint8_t {
  pending = 0,
  attempting = 1,
  deliveredVerified = 2,
  deliveredPosted = 3,
  savedForReview = 4,
  notInserted = 5,
  uncertain = 6,
  manualPasteRequired = 7,
  submitFailed = 8,
  other = 9,
};
// The state of `delivery`.`state`; none without a `delivery` object or a `state` text.
std::optional<DeliveryStateCode> history_delivery_state(const nlohmann::json& entry);
// "pending", "attempting", ...; "other" for other.
std::string_view delivery_state_name(DeliveryStateCode state);
bool delivery_in_flight(std::optional<DeliveryStateCode> state);
bool delivery_finished(std::optional<DeliveryStateCode> state);

// `date` as Unix milliseconds (RFC 3339 with its offset applied); none when absent or invalid.
std::optional<std::int64_t> history_entry_time_ms(const nlohmann::json& entry);
// `id` as a lower-case UUID text, or "" when absent or not a UUID.
std::string history_json_id(const nlohmann::json& entry);
// `words` when a JSON integer, else the white-space-separated words of `text`.
std::int64_t history_entry_words(const nlohmann::json& entry);
// The upper-case UUID form of `id`, or none for a text that is not a UUID.
std::optional<std::string> history_id_upper(std::string_view id);

// Stable sort, newest first.
void sort_history_entries(HistoryRows& rows);

// --- selections (readable items only, in list order)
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
std::vector<std::string> owner_entry_ids(const HistoryRows& rows, std::string_view owner);
std::vector<std::string> pending_library_saves(const HistoryRows& rows, const Owner& owner);
std::vector<std::pair<std::string, std::string>> delivered_entry_texts(const HistoryRows& rows,
                                                                        std::string_view owner,
                                                                        std::string_view environment);

// --- row operations
// The readable row whose `id` names the same UUID as `id`; null when none (or `id` is no UUID).
nlohmann::json* find_history_row(HistoryRows& rows, std::string_view id);
const nlohmann::json* find_history_row(const HistoryRows& rows, std::string_view id);
// Refuses an entry whose `id` is no UUID or is taken; otherwise adds it and sorts again.
bool add_history_entry(HistoryRows& rows, nlohmann::json entry);
// Adds or replaces the row with the entry's id; false when the id is no UUID.
bool replace_history_entry(HistoryRows& rows, nlohmann::json entry);
// Takes the first row with that id out; its object, or none.
std::optional<nlohmann::json> remove_history_row(HistoryRows& rows, std::string_view id);
// True when the row has no `journalOwner` text, or it equals `account`.
bool row_in_account_scope(const nlohmann::json& row, const Owner& account);
// Sets `delivery`.`state` to "attempting" and `updatedAt`; false when nothing changed.
bool mark_delivery_attempting(HistoryRows& rows, std::string_view id, std::int64_t now_ms, std::int32_t offset_minutes);
// Marks rows still pending or attempting as interrupted and not typed; answers their ids.
std::vector<std::string> mark_cut_off_takes(HistoryRows& rows, std::int64_t now_ms, std::int32_t offset_minutes);
// Sets `delivery`.`attentionDismissed`; false when already set or no such row.
bool mark_attention_dismissed(HistoryRows& rows, std::string_view id, std::int64_t now_ms);
// Takes out the oldest rows beyond `cap`; rows named in `kept` (lower-case ids, such as those
// waiting behind Undo) stay and raise the limit by one each. Answers the cut row objects.
std::vector<nlohmann::json> cut_rows_beyond_cap(HistoryRows& rows, const std::set<std::string>& kept,
                                                std::size_t cap = kRowCap);
// Ids of rows older than now − days × 86 400 000 ms, leaving out `kept`; none when days is 0.
std::vector<std::string> select_expired_rows(const HistoryRows& rows, std::uint32_t days, std::int64_t now_ms,
                                             const std::set<std::string>& kept);
// The file name of the row's saved recording (`recording`.`file`), or none.
std::optional<std::string> row_recording_file(const nlohmann::json& row);
// Sets `text`, `words` and `chars` (UTF-16 code units).
void set_history_entry_text(nlohmann::json& row, std::string_view text);
// An RFC 3339 text of `ms` at the local offset, "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM".
std::string history_date_text(std::int64_t ms, std::int32_t offset_minutes);

// A take or row id cut for log lines: its first 8 bytes, or all of it when it is 8 bytes or
// shorter or its 8th byte ends inside a multi-byte character.
std::string id8(std::string_view id);

}  // namespace zuvo::hub::dictation::history
