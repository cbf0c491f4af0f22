#include "desktop/history_windows/library_commands.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/time.h"
#include "base/utf.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/lane_messages.h"
#include "desktop/history_windows/page_text.h"
#include "desktop/history_windows/row_list.h"

namespace zuvo::desktop::history_windows {

using nlohmann::json;

namespace {

constexpr std::uint32_t kSampleRate = 16000;
constexpr std::string_view kFavoritePrefix = "favorite:";

std::optional<std::string_view> entity_of_key(std::string_view key) {
  if (!key.starts_with(kLibraryKeyPrefix)) return std::nullopt;
  return key.substr(kLibraryKeyPrefix.size());
}

const AccountLibraryRow* row_for_entity(std::span<const AccountLibraryRow> rows, std::string_view entity) {
  for (const auto& row : rows)
    if (row.entity == entity) return &row;
  return nullptr;
}

const std::string* epoch_text(const json& page) { return text_member(page, "collection_epoch"); }

json mutation(std::string_view key, const AccountLibraryRow& row, std::string_view kind, json fields) {
  return json{{"collection", library_key_collection(key)},
              {"entity", row.entity},
              {"fields", std::move(fields)},
              {"generation", row.generation},
              {"kind", kind},
              {"provenance", {{"origin", "explicit-user"}}}};
}

json mutate_batch(const std::string& epoch, json change) {
  return json{{"command", "mutate_batch"},
              {"edits", json::array({json{{"collection_epoch", epoch}, {"mutation", std::move(change)}}})}};
}

// Frames of 16 kHz audio in the entry's `seconds`, rounded half away from zero.
std::uint64_t frame_count(const HistoryEntry& entry) {
  const auto it = entry.find("seconds");
  if (it == entry.end() || !it->is_number()) return 0;
  const double seconds = it->get<double>();
  if (!(seconds > 0)) return 0;
  const double frames = std::round(seconds * kSampleRate);
  // 2^64 is exact in a double; anything from there on does not fit.
  if (frames >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

bool is_text_visible(const std::optional<DeliveryDetails>& facts) {
  if (!facts || !facts->reason) return true;
  if (*facts->reason == "secureField") return false;
  if (*facts->reason == "targetPrivacyUnconfirmed") return facts->local_recovery_disposition == "explicit_ordinary_v1";
  return true;
}

// The raw transcript, sent only where the text itself may be shown and the take is settled.
std::optional<std::string> original_text(const HistoryEntry& entry) {
  auto raw = history_json_raw_transcript(entry);
  if (!raw) return std::nullopt;
  const std::string* text = text_member(entry, "text");
  if (text == nullptr || text->empty() || history_delivery_in_flight(entry)) return std::nullopt;
  if (!is_text_visible(history_json_delivery_details(entry))) return std::nullopt;
  return raw;
}

}  // namespace

std::optional<json> finalize_text_command(const HistoryEntry& entry, std::uint64_t history_epoch,
                                          std::uint64_t usage_epoch, const std::optional<std::string>& time_zone,
                                          const std::optional<SourceDevice>& device) {
  if (!entry.is_object()) return std::nullopt;
  const std::string* date = text_member(entry, "date");
  if (date == nullptr) return std::nullopt;
  const auto occurred = base::parse_rfc3339(*date);
  if (!occurred) return std::nullopt;

  const std::uint64_t frames = frame_count(entry);
  json intervals = nullptr;
  if (frames > 0) {
    intervals = json::array(
        {json{{"end_frame", std::to_string(frames)}, {"sample_rate", kSampleRate}, {"start_frame", "0"}}});
  }
  const std::string* id = text_member(entry, "id");
  const std::string* text = text_member(entry, "text");

  json fields = {
      {"analytics_epoch", std::to_string(usage_epoch)},
      {"capture_id", id == nullptr ? std::string() : history_id_lower(*id).value_or(std::string())},
      {"capture_identity_verified", true},
      {"capture_timezone", time_zone ? json(*time_zone) : json(nullptr)},
      {"clock_uncertain", false},
      {"history_collection_epoch", std::to_string(history_epoch)},
      {"history_provenance", nullptr},
      {"intervals", std::move(intervals)},
      {"occurred_at", base::format_rfc3339_ms(*occurred)},
      {"source", "direct"},
      {"target", app_identity_for_entry(entry).value_or(json{{"kind", "unknown"}})},
      {"text", text == nullptr ? std::string() : *text},
      {"usage_provenance", nullptr},
  };
  if (auto raw = original_text(entry)) fields["original_text"] = std::move(*raw);
  if (device) {
    fields["capture_device"] = {{"device_id", device->device_id}, {"name", device->label}, {"platform", "windows"}};
  }
  if (const std::string* website = text_member(entry, "website"); website != nullptr && is_valid_host_name(*website))
    fields["website"] = *website;
  return json{{"command", "finalize_text"}, {"finalization", std::move(fields)}};
}

LibraryTextEdit library_text_edit_command(const json& page, std::string_view key, std::string_view from,
                                          std::string_view text) {
  using Kind = LibraryTextEdit::Kind;
  const auto entity = entity_of_key(key);
  if (!entity) return {Kind::missing, nullptr};
  const auto rows = library_rows_from_reply(page);
  const AccountLibraryRow* row = row_for_entity(rows, *entity);
  if (row == nullptr || !row->text) return {Kind::missing, nullptr};
  if (*row->text != from) return {Kind::changed, nullptr};
  if (text.empty() || *row->text == text) return {Kind::unchanged, nullptr};
  const std::string* epoch = epoch_text(page);
  if (epoch == nullptr) return {Kind::missing, nullptr};
  json field = {{"id", "text"}, {"value", {{"state", "value"}, {"value", text}}}};
  return {Kind::command, mutate_batch(*epoch, mutation(key, *row, "update", json::array({std::move(field)})))};
}

std::optional<json> library_delete_command(const json& page, std::string_view key) {
  const auto entity = entity_of_key(key);
  if (!entity) return std::nullopt;
  const auto rows = library_rows_from_reply(page);
  const AccountLibraryRow* row = row_for_entity(rows, *entity);
  const std::string* epoch = epoch_text(page);
  if (row == nullptr || epoch == nullptr) return std::nullopt;
  return mutate_batch(*epoch, mutation(key, *row, "delete", json::array()));
}

LibraryDelete library_delete_for_key(const json& page, std::string_view key, bool assume_gone) {
  using Kind = LibraryDelete::Kind;
  const LibraryDelete absent{assume_gone ? Kind::gone : Kind::not_found, nullptr};
  std::string library_key;
  if (const auto entity = entity_of_key(key)) {
    if (row_for_entity(library_rows_from_reply(page), *entity) == nullptr) return absent;
    library_key = std::string(key);
  } else {
    auto found = library_key_for_local_id(page, key);
    if (!found) return absent;
    library_key = std::move(*found);
  }
  auto command = library_delete_command(page, library_key);
  if (!command) return {Kind::not_found, nullptr};
  return {Kind::command, std::move(*command)};
}

std::optional<std::string> library_key_for_local_id(const json& page, std::string_view id) {
  const std::string wanted = base::ascii_lower(id);
  for (const auto& row : library_rows_from_reply(page)) {
    if (row.entity.starts_with(kFavoritePrefix)) continue;
    for (const auto& alias : history_row_aliases(row)) {
      if (base::ascii_lower(alias) == wanted) return std::string(kLibraryKeyPrefix) + row.entity;
    }
  }
  return std::nullopt;
}

std::optional<std::string> library_row_text(std::span<const AccountLibraryRow> rows, std::string_view key) {
  const auto entity = entity_of_key(key);
  if (!entity) return std::nullopt;
  const AccountLibraryRow* row = row_for_entity(rows, *entity);
  if (row == nullptr) return std::nullopt;
  return row->text;
}

bool library_row_in_key_set(const AccountLibraryRow& row, const std::set<std::string>& keys) {
  if (!row.entity.starts_with(kFavoritePrefix)) {
    for (const auto& alias : history_row_aliases(row))
      if (keys.contains(base::ascii_lower(alias))) return true;
  }
  return keys.contains(base::ascii_lower(std::string(kLibraryKeyPrefix) + row.entity));
}

json project_command(std::string_view collection) { return json{{"collection", collection}, {"command", "project"}}; }

bool mark_entry_library_saved(HistoryRows& rows, std::string_view id) {
  if (!history_id_upper(id)) return false;
  HistoryEntry* entry = entry_to_change(rows, id);
  if (entry == nullptr || !entry->is_object()) return false;
  (*entry)["librarySaved"] = true;
  return true;
}

}  // namespace zuvo::desktop::history_windows
