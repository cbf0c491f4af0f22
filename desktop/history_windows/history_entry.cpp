#include "desktop/history_windows/history_entry.h"

#include <cmath>
#include <limits>

#include "base/time.h"
#include "desktop/history_windows/history_ids.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;

// Decodes one UTF-8 character at `i` (the text is valid UTF-8: it came through JSON).
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  ++i;
  for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

const json* member(const json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const json& object, std::string_view name) {
  const json* v = member(object, name);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json seconds_value(double seconds) {
  if (std::isinf(seconds)) return nullptr;
  if (std::isnan(seconds) || seconds < 0) return 0.0;
  return seconds;
}

std::string_view state_text(InitialDelivery::Kind kind) {
  switch (kind) {
    case InitialDelivery::Kind::delivered_posted: return "deliveredPosted";
    case InitialDelivery::Kind::not_inserted: return "notInserted";
    case InitialDelivery::Kind::uncertain: return "uncertain";
    case InitialDelivery::Kind::pending: return "pending";
  }
  return "pending";
}

}  // namespace

DeliveryState parse_delivery_state(std::string_view text) {
  static constexpr std::string_view kTexts[] = {"pending",         "attempting",  "deliveredVerified",
                                                "deliveredPosted", "savedForReview", "notInserted",
                                                "uncertain",       "manualPasteRequired", "submitFailed"};
  for (std::size_t i = 0; i < std::size(kTexts); ++i)
    if (kTexts[i] == text) return static_cast<DeliveryState>(i);
  return DeliveryState::other;
}

std::int64_t count_words(std::string_view text) {
  std::int64_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const bool white = is_white_space(next_char(text, i));
    if (!white && !in_word) ++words;
    in_word = !white;
  }
  return words;
}

std::int64_t utf16_units(std::string_view text) {
  std::int64_t units = 0;
  for (unsigned char b : text) {
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units;
}

bool is_blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!is_white_space(next_char(text, i))) return false;
  return true;
}

bool is_valid_host_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (;;) {
    const auto dot = host.find('.');
    const auto label = host.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
  }
}

json comparison_json(const Comparison& c) {
  json out = {{"id", c.id},       {"date", c.date},   {"text", c.text}, {"model", text_or_null(c.model)},
              {"route", c.route}, {"elapsedMs", c.elapsed_ms}};
  if (c.cleanup_label) out["cleanupLabel"] = *c.cleanup_label;
  return out;
}

std::optional<Comparison> read_comparison(const json& value) {
  if (!value.is_object()) return std::nullopt;
  Comparison c;
  auto id = string_member(value, "id");
  auto date = string_member(value, "date");
  auto text = string_member(value, "text");
  auto route = string_member(value, "route");
  const json* elapsed = member(value, "elapsedMs");
  if (!id || !date || !text || !route || elapsed == nullptr) return std::nullopt;
  if (elapsed->is_number_unsigned()) {
    c.elapsed_ms = elapsed->get<std::uint64_t>();
  } else {
    return std::nullopt;
  }
  for (auto [name, slot] : {std::pair{"model", &c.model}, std::pair{"cleanupLabel", &c.cleanup_label}}) {
    const json* v = member(value, name);
    if (v == nullptr || v->is_null()) continue;
    if (!v->is_string()) return std::nullopt;
    *slot = v->get<std::string>();
  }
  c.id = std::move(*id);
  c.date = std::move(*date);
  c.text = std::move(*text);
  c.route = std::move(*route);
  return c;
}

std::optional<HistoryEntry> write_history_entry_json(const NewHistoryEntry& in) {
  auto id = normalize_history_id(in.id);
  if (!id) return std::nullopt;
  const std::string date = format_local_time_ms(in.created_at_ms, in.utc_offset_minutes);
  const std::int64_t words = count_words(in.text);
  const json seconds = seconds_value(in.seconds);
  json entry = json::object();
  entry["id"] = *id;
  entry["date"] = date;
  entry["text"] = in.text;
  entry["words"] = words;
  entry["chars"] = utf16_units(in.text);
  entry["seconds"] = seconds;
  entry["engine"] = text_or_null(in.engine);
  entry["appName"] = text_or_null(in.app_name);
  entry["exe"] = text_or_null(in.exe);
  json delivery = {{"state", state_text(in.delivery.kind)}, {"updatedAt", date}};
  if (in.delivery.kind == InitialDelivery::Kind::not_inserted) delivery["reason"] = in.delivery.reason;
  entry["delivery"] = std::move(delivery);
  entry["usageWordsAtCapture"] = words;
  entry["usageSecondsAtCapture"] = seconds;
  if (in.journal) {
    entry["journalOwner"] = in.journal->owner;
    entry["journalEnvironment"] = in.journal->environment;
    entry["cloudJournalEligible"] = in.journal->cloud_journal_eligible;
  }
  if (in.library) entry["library"] = *in.library;
  if (in.raw_transcript && !is_blank(*in.raw_transcript)) {
    entry["transcriptOrigin"] = {{"rawTranscript", *in.raw_transcript}, {"cleanedTranscriptAtCapture", in.text}};
  }
  return entry;
}

std::string history_json_id(const HistoryEntry& entry) {
  auto id = string_member(entry, "id");
  if (!id) return {};
  return normalize_history_id(*id).value_or(std::string());
}

std::string history_json_text(const HistoryEntry& entry) { return string_member(entry, "text").value_or(""); }

std::optional<std::string> history_json_exe(const HistoryEntry& entry) {
  auto exe = string_member(entry, "exe");
  if (!exe || is_blank(*exe)) return std::nullopt;
  return exe;
}

std::optional<std::string> history_json_library(const HistoryEntry& entry) { return string_member(entry, "library"); }

std::optional<std::string> history_json_journal_owner(const HistoryEntry& entry) {
  return string_member(entry, "journalOwner");
}

std::optional<std::string> history_json_translate_target(const HistoryEntry& entry) {
  auto target = string_member(entry, "translateTarget");
  if (!target || target->empty()) return std::nullopt;
  return target;
}

std::optional<std::int64_t> history_json_date_ms(const HistoryEntry& entry) {
  auto date = string_member(entry, "date");
  if (!date) return std::nullopt;
  auto ms = base::parse_rfc3339(*date);
  if (!ms) return std::nullopt;
  return *ms;
}

std::int64_t history_json_words(const HistoryEntry& entry) {
  const json* words = member(entry, "words");
  if (words != nullptr && words->is_number_integer()) {
    if (words->is_number_unsigned()) {
      const auto u = words->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(u);
      }
    } else {
      return words->get<std::int64_t>();
    }
  }
  return count_words(history_json_text(entry));
}

std::optional<DeliveryState> history_json_delivery_state(const HistoryEntry& entry) {
  const json* delivery = member(entry, "delivery");
  if (delivery == nullptr) return std::nullopt;
  auto state = string_member(*delivery, "state");
  if (!state) return std::nullopt;
  return parse_delivery_state(*state);
}

bool history_delivery_in_flight(const HistoryEntry& entry) {
  const auto state = history_json_delivery_state(entry);
  return state == DeliveryState::pending || state == DeliveryState::attempting;
}

std::optional<DeliveryDetails> history_json_delivery_details(const HistoryEntry& entry) {
  const json* delivery = member(entry, "delivery");
  if (delivery == nullptr || !delivery->is_object()) return std::nullopt;
  DeliveryDetails details;
  details.reason = string_member(*delivery, "reason");
  details.local_recovery_disposition = string_member(*delivery, "localRecoveryDisposition");
  details.state = history_json_delivery_state(entry).value_or(DeliveryState::other);
  return details;
}

bool history_json_attention_dismissed(const HistoryEntry& entry) {
  const json* delivery = member(entry, "delivery");
  if (delivery == nullptr) return false;
  const json* dismissed = member(*delivery, "attentionDismissed");
  return dismissed != nullptr && dismissed->is_boolean() && dismissed->get<bool>();
}

bool history_json_library_saved(const HistoryEntry& entry) {
  const json* saved = member(entry, "librarySaved");
  return saved != nullptr && saved->is_boolean() && saved->get<bool>();
}

bool history_json_requires_local(const HistoryEntry& entry) {
  const json* recording = member(entry, "recording");
  if (recording == nullptr) return false;
  const json* flag = member(*recording, "requiresLocal");
  return flag == nullptr || !flag->is_boolean() || flag->get<bool>();
}

std::optional<HistoryRecordingRef> history_json_recording(const HistoryEntry& entry) {
  const json* recording = member(entry, "recording");
  if (recording == nullptr) return std::nullopt;
  auto file = string_member(*recording, "file");
  if (!file || *file != recording_file_name(history_json_id(entry))) return std::nullopt;
  HistoryRecordingRef ref;
  ref.file = std::move(*file);
  const json* rate = member(*recording, "sampleRate");
  if (rate != nullptr && rate->is_number_integer() && (rate->is_number_unsigned() || rate->get<std::int64_t>() >= 0)) {
    ref.sample_rate = static_cast<std::uint32_t>(rate->get<std::uint64_t>());
  }
  ref.account_scope = string_member(*recording, "accountScope");
  return ref;
}

std::optional<std::string> history_json_raw_transcript(const HistoryEntry& entry) {
  const json* origin = member(entry, "transcriptOrigin");
  if (origin == nullptr) return std::nullopt;
  const json* unavailable = member(*origin, "unavailableReason");
  if (unavailable != nullptr && !unavailable->is_null()) return std::nullopt;
  auto raw = string_member(*origin, "rawTranscript");
  if (!raw || is_blank(*raw)) return std::nullopt;
  return raw;
}

std::vector<Comparison> history_json_comparisons(const HistoryEntry& entry) {
  std::vector<Comparison> out;
  const json* list = member(entry, "transcriptionComparisons");
  if (list == nullptr || !list->is_array()) return out;
  for (const json& element : *list)
    if (auto c = read_comparison(element)) out.push_back(std::move(*c));
  return out;
}

std::optional<HistoryEntry> history_entry_is_valid(const json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = string_member(value, "id");
  if (!id || !normalize_history_id(*id)) return std::nullopt;
  return value;
}

void set_history_text(HistoryEntry& entry, std::string_view text, std::optional<std::string_view> engine) {
  entry["text"] = std::string(text);
  entry["words"] = count_words(text);
  entry["chars"] = utf16_units(text);
  if (engine) entry["engine"] = std::string(*engine);
}

void set_history_translate_target(HistoryEntry& entry, std::optional<std::string_view> language) {
  if (language && !language->empty()) {
    entry["translateTarget"] = std::string(*language);
  } else if (entry.is_object()) {
    entry.erase("translateTarget");
  }
}

void set_history_website(HistoryEntry& entry, std::string_view host) {
  if (is_valid_host_name(host)) entry["website"] = std::string(host);
}

void write_history_recording(HistoryEntry& entry, const std::optional<RecordingDetails>& details) {
  const std::uint32_t rate = details ? details->sample_rate : 0;
  entry["recording"] = {
      {"file", recording_file_name(history_json_id(entry))},
      {"sampleRate", rate >= 1 && rate <= 192000 ? rate : 16000u},
      {"accountScope", details ? text_or_null(details->account_scope) : json(nullptr)},
      {"requiresLocal", details ? details->requires_local : true},
  };
}

void append_history_comparison(HistoryEntry& entry, const Comparison& comparison) {
  auto list = history_json_comparisons(entry);
  list.push_back(comparison);
  if (list.size() > 5) list.erase(list.begin(), list.end() - 5);
  json out = json::array();
  for (const auto& c : list) out.push_back(comparison_json(c));
  entry["transcriptionComparisons"] = std::move(out);
}

void merge_cleanup_into_transcript_origin(HistoryEntry& entry, const json& outcome) {
  json* origin = entry.is_object() && entry.contains("transcriptOrigin") ? &entry["transcriptOrigin"] : nullptr;
  if (origin != nullptr && origin->is_object()) {
    for (const auto& [name, value] : outcome.items()) (*origin)[name] = value;
    return;
  }
  json fresh = outcome.is_object() ? outcome : json::object();
  fresh["rawTranscript"] = "";
  entry["transcriptOrigin"] = std::move(fresh);
}

void adopt_account_library(HistoryEntry& entry) {
  const json* library = member(entry, "library");
  if (library != nullptr && library->is_string()) return;
  if (!string_member(entry, "journalOwner") || member(entry, "journalEnvironment") == nullptr) return;
  entry["library"] = "account";
}

void clear_library_edit_from(HistoryEntry& entry) {
  if (entry.is_object()) entry.erase("libraryEditFrom");
}

}  // namespace zuvo::desktop::history_windows
