#include "desktop/history_windows/library_rows.h"

#include <algorithm>

#include "base/time.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {

using nlohmann::json;

namespace {

std::optional<std::string> opt_text(const json& value, std::string_view key) {
  const std::string* text = text_member(value, key);
  return text == nullptr ? std::nullopt : std::optional<std::string>(*text);
}

std::optional<std::string> generation_text(const json& value) {
  const auto it = value.find("generation");
  if (it == value.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return std::to_string(it->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

std::optional<AccountLibraryRow> read_account_library_row(const json& entity) {
  const std::string* key = text_member(entity, "entity");
  if (key == nullptr || key->starts_with("delivery:")) return std::nullopt;
  auto generation = generation_text(entity);
  if (!generation) return std::nullopt;
  AccountLibraryRow row;
  row.entity = *key;
  row.generation = std::move(*generation);
  row.text = opt_text(entity, "text");
  row.capture_id = opt_text(entity, "logicalCaptureId");
  row.source = opt_text(entity, "source");
  row.title = opt_text(entity, "title");
  row.original_text = opt_text(entity, "originalText");
  const std::string* platform = text_member(entity, "platform");
  const std::string* name = text_member(entity, "name");
  if (platform != nullptr && name != nullptr) row.device = LibraryDevice{*platform, *name, opt_text(entity, "device_id")};
  if (const json* fields = object_member(entity, "fields")) {
    if (const json* app = object_member(*fields, "sourceApp")) {
      LibrarySourceApp source_app{opt_text(*app, "state"), nullptr};
      if (const auto it = app->find("value"); it != app->end()) source_app.value = *it;
      row.source_app = std::move(source_app);
    }
  }
  if (auto website = opt_text(entity, "website"); website && is_valid_host_name(*website)) row.website = website;
  if (const std::string* at = text_member(entity, "occurredAt")) {
    if (auto ms = base::parse_rfc3339(*at)) row.occurred_ms = *ms;
  }
  return row;
}

std::vector<std::string> history_row_aliases(const AccountLibraryRow& row) {
  std::vector<std::string> out;
  if (row.capture_id) out.push_back(*row.capture_id);
  if (row.entity.starts_with("history:")) out.push_back(row.entity.substr(8));
  return out;
}

bool entry_matches_ids(const std::optional<std::string>& journal_owner, std::span<const std::string> ids,
                       const HistoryEntry& entry) {
  if (const std::string* owner = text_member(entry, "journalOwner"); owner != nullptr) {
    if (!journal_owner || *journal_owner != *owner) return false;
  }
  const auto state = history_json_delivery_state(entry);
  if ((state && static_cast<int>(*state) < 2) || ids.empty()) return false;
  const auto id = history_id_lower(history_json_id(entry));
  if (!id) return false;
  return std::ranges::any_of(ids, [&](const std::string& other) { return history_id_lower(other) == id; });
}

std::optional<std::string> entry_id_step(std::size_t& remaining, const HistoryEntry& entry) {
  if (remaining > 0) {
    --remaining;
    return std::nullopt;
  }
  const std::string* id = text_member(entry, "id");
  if (id == nullptr) return std::nullopt;
  return history_id_lower(*id).value_or(std::string());
}

std::optional<LibraryEdit> read_library_edit(const HistoryEntry& entry) {
  const std::string* from = text_member(entry, "libraryEditFrom");
  if (from == nullptr) return std::nullopt;
  return LibraryEdit{history_json_id(entry), *from, history_json_text(entry)};
}

std::optional<LibraryEditOutcome> read_library_edit_outcome(std::span<const std::string> edited_ids,
                                                            const json& item) {
  if (!item.is_object()) return std::nullopt;
  const auto index = item.find("index");
  if (index == item.end() || !index->is_number_integer()) return std::nullopt;
  if (!index->is_number_unsigned() && index->get<std::int64_t>() < 0) return std::nullopt;
  const auto at = index->get<std::uint64_t>();
  if (at >= edited_ids.size()) return std::nullopt;
  const std::string& id = edited_ids[at];
  if (const auto deleted = item.find("deleted"); deleted != item.end() && deleted->is_boolean() && deleted->get<bool>())
    return LibraryEditOutcome{id, LibraryEditDeleted{}};
  if (const std::string* text = text_member(item, "text")) return LibraryEditOutcome{id, *text};
  return std::nullopt;
}

std::optional<std::pair<std::string, HistoryRecordingRef>> read_account_recording(std::string_view account,
                                                                                  const HistoryEntry& entry) {
  auto recording = history_json_recording(entry);
  if (!recording || recording->account_scope != account) return std::nullopt;
  return std::pair{history_json_id(entry), std::move(*recording)};
}

}  // namespace zuvo::desktop::history_windows
