#pragma once
// The dictation history entry: an open JSON object (members sorted by name) that the writer
// creates when a take finishes, that readers take members from (a missing or ill-typed member
// reads as its default, never as an error) and that setters change member by member. Unknown
// members survive every change because the whole object is kept. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::history_windows {

using HistoryEntry = nlohmann::json;

// Delivery state codes: 0 "pending" … 8 "submitFailed", 9 any other text.
enum class DeliveryState : std::uint8_t {
  pending = 0,
  attempting = 1,
  delivered_verified = 2,
  delivered_posted = 3,
  saved_for_review = 4,
  not_inserted = 5,
  uncertain = 6,
  manual_paste_required = 7,
  submit_failed = 8,
  other = 9,
};
DeliveryState parse_delivery_state(std::string_view text);

// How a new entry starts.
struct InitialDelivery {
  enum class Kind : std::uint8_t { delivered_posted, not_inserted, uncertain, pending };
  Kind kind = Kind::pending;
  std::string reason;  // not_inserted only
};

struct JournalStamp {
  std::string owner;
  std::string environment;
  bool cloud_journal_eligible = false;
};

struct NewHistoryEntry {
  std::string id;
  std::string text;
  std::int64_t created_at_ms = 0;
  std::int32_t utc_offset_minutes = 0;
  double seconds = 0;
  std::optional<std::string> engine;
  std::optional<std::string> app_name;
  std::optional<std::string> exe;
  InitialDelivery delivery;
  std::optional<JournalStamp> journal;
  std::optional<std::string> library;
  std::optional<std::string> raw_transcript;
};

// One earlier transcription of the same audio.
struct Comparison {
  std::string id;
  std::string date;
  std::string text;
  std::optional<std::string> model;
  std::string route;
  std::uint64_t elapsed_ms = 0;
  std::optional<std::string> cleanup_label;
  friend bool operator==(const Comparison&, const Comparison&) = default;
};
// Written with `model` null when absent and `cleanupLabel` left out when absent.
nlohmann::json comparison_json(const Comparison& comparison);
// None when a required member is missing or of the wrong type; unknown members are ignored.
std::optional<Comparison> read_comparison(const nlohmann::json& value);

struct HistoryRecordingRef {
  std::string file;
  std::uint32_t sample_rate = 16000;
  std::optional<std::string> account_scope;
  friend bool operator==(const HistoryRecordingRef&, const HistoryRecordingRef&) = default;
};

struct DeliveryDetails {
  std::optional<std::string> reason;
  std::optional<std::string> local_recovery_disposition;
  DeliveryState state = DeliveryState::other;  // a missing state reads as other
  friend bool operator==(const DeliveryDetails&, const DeliveryDetails&) = default;
};

struct RecordingDetails {
  std::uint32_t sample_rate = 16000;
  std::optional<std::string> account_scope;
  bool requires_local = true;
};

// The new entry of a finished take; none when the id is not a UUID text.
std::optional<HistoryEntry> write_history_entry_json(const NewHistoryEntry& input);

// Readers.
std::string history_json_id(const HistoryEntry& entry);  // lower case, or empty
std::string history_json_text(const HistoryEntry& entry);
std::optional<std::string> history_json_exe(const HistoryEntry& entry);
std::optional<std::string> history_json_library(const HistoryEntry& entry);
std::optional<std::string> history_json_journal_owner(const HistoryEntry& entry);
std::optional<std::string> history_json_translate_target(const HistoryEntry& entry);
std::optional<std::int64_t> history_json_date_ms(const HistoryEntry& entry);
std::int64_t history_json_words(const HistoryEntry& entry);
std::optional<DeliveryState> history_json_delivery_state(const HistoryEntry& entry);
bool history_delivery_in_flight(const HistoryEntry& entry);
std::optional<DeliveryDetails> history_json_delivery_details(const HistoryEntry& entry);
bool history_json_attention_dismissed(const HistoryEntry& entry);
bool history_json_library_saved(const HistoryEntry& entry);
bool history_json_requires_local(const HistoryEntry& entry);
std::optional<HistoryRecordingRef> history_json_recording(const HistoryEntry& entry);
std::optional<std::string> history_json_raw_transcript(const HistoryEntry& entry);
std::vector<Comparison> history_json_comparisons(const HistoryEntry& entry);
// The value as an entry when it is an object whose `id` is a UUID string.
std::optional<HistoryEntry> history_entry_is_valid(const nlohmann::json& value);

// Setters; each changes one member (group) in place.
void set_history_text(HistoryEntry& entry, std::string_view text, std::optional<std::string_view> engine);
void set_history_translate_target(HistoryEntry& entry, std::optional<std::string_view> language);
void set_history_website(HistoryEntry& entry, std::string_view host);
void write_history_recording(HistoryEntry& entry, const std::optional<RecordingDetails>& details);
void append_history_comparison(HistoryEntry& entry, const Comparison& comparison);
// `outcome`: an object of cleanup members, merged into `transcriptOrigin`.
void merge_cleanup_into_transcript_origin(HistoryEntry& entry, const nlohmann::json& outcome);
void adopt_account_library(HistoryEntry& entry);
void clear_library_edit_from(HistoryEntry& entry);

// Text measures used by the writer and the setters.
std::int64_t count_words(std::string_view text);    // maximal runs of non-white-space
std::int64_t utf16_units(std::string_view text);    // a 4-byte character counts 2
bool is_blank(std::string_view text);               // empty or Unicode white space only
// 1 to 253 bytes of dot-joined labels of a-z, 0-9 and "-", no label starting or ending with "-".
bool is_valid_host_name(std::string_view host);

}  // namespace zuvo::desktop::history_windows
