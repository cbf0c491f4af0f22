#include "desktop/phrases_windows/phrases.h"

#include "base/uuid.h"
#include "desktop/my_words_windows/word_lists.h"
#include "desktop/my_words_windows/word_text.h"

namespace zuvo::desktop::phrases_windows {
namespace {

using nlohmann::json;
using my_words_windows::lower_text;
using my_words_windows::synced_field_text;
using my_words_windows::trim_text;

std::optional<std::string> epoch_text(const json& projection) {
  if (!projection.is_object()) return std::nullopt;
  const auto it = projection.find("collection_epoch");
  if (it == projection.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

json phrase_edit(const std::string& epoch, std::string_view entity, std::string_view generation, std::string_view kind,
                 json fields) {
  return json{{"command", "mutate_batch"},
              {"edits",
               json::array({{{"collection_epoch", epoch},
                             {"mutation",
                              {{"collection", "phrases"},
                               {"entity", entity},
                               {"generation", generation},
                               {"kind", kind},
                               {"fields", std::move(fields)},
                               {"provenance", {{"origin", "explicit-user"}}}}}}})}};
}

}  // namespace

json phrase_field_json(std::string_view name, std::string_view text) {
  return json{{"id", name}, {"value", {{"state", "value"}, {"value", text}}}};
}

std::optional<json> phrase_create_command(const json& projection, const std::array<std::uint8_t, 16>& random,
                                          std::string_view name, std::string_view text) {
  const auto epoch = epoch_text(projection);
  if (text.empty() || !epoch) return std::nullopt;
  base::Uuid id{random};
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
  return phrase_edit(*epoch, "phrase:" + id.to_string(), "1", "create",
                     json::array({phrase_field_json("text", text), phrase_field_json("name", name)}));
}

std::optional<json> phrase_delete_command(const json& projection, std::string_view entity) {
  const auto epoch = epoch_text(projection);
  if (!epoch) return std::nullopt;
  const auto entities = projection.find("entities");
  if (entities == projection.end() || !entities->is_array()) return std::nullopt;
  for (const json& e : *entities) {
    if (!e.is_object()) continue;
    const auto tombstone = e.find("tombstone");
    const auto id = e.find("entity");
    if (tombstone == e.end() || *tombstone != false || id == e.end() || *id != entity) continue;
    const auto generation = e.find("generation");
    if (generation == e.end()) return std::nullopt;
    std::string text;
    if (generation->is_string()) {
      text = generation->get<std::string>();
    } else if (generation->is_number_unsigned() || (generation->is_number_integer() && generation->get<std::int64_t>() >= 0)) {
      text = std::to_string(generation->get<std::uint64_t>());
    } else {
      return std::nullopt;
    }
    return phrase_edit(*epoch, entity, text, "delete", json::array());
  }
  return std::nullopt;
}

std::vector<PhraseRow> phrase_rows(const json& projection, std::string_view query) {
  std::vector<PhraseRow> rows;
  if (!projection.is_object()) return rows;
  const auto entities = projection.find("entities");
  if (entities == projection.end() || !entities->is_array()) return rows;
  const std::string needle = lower_text(trim_text(query));
  for (const json& e : *entities) {
    if (!e.is_object()) continue;
    const auto tombstone = e.find("tombstone");
    const auto id = e.find("entity");
    if (tombstone == e.end() || *tombstone != false || id == e.end() || !id->is_string()) continue;
    const json fields = e.value("fields", json::object());
    const auto text = synced_field_text(fields, "text");
    if (!text || text->empty()) continue;
    std::string name = synced_field_text(fields, "name").value_or("");
    if (name.empty()) name = "Phrase";
    if (!needle.empty() && lower_text(name).find(needle) == std::string::npos &&
        lower_text(*text).find(needle) == std::string::npos) {
      continue;
    }
    rows.push_back({id->get<std::string>(), std::move(name), *text});
  }
  return rows;
}

json phrase_row_json(const PhraseRow& row) {
  json out = json::object();
  out["entity"] = row.entity;
  out["name"] = row.name;
  out["text"] = row.text;
  return out;
}

}  // namespace zuvo::desktop::phrases_windows
