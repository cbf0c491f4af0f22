#include "desktop/styles/style_record.h"

#include <algorithm>
#include <cstdint>

#include "core/settings/settings_text.h"

namespace zuvo::desktop::styles {
namespace {

using nlohmann::json;

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The stored value of a field set to a value, or null.
const json* stored_value(const json& fields, std::string_view id) {
  const json* state = member(fields, id);
  if (!state) return nullptr;
  const json* kind = member(*state, "state");
  if (!kind || *kind != "value") return nullptr;
  return member(*state, "value");
}

std::optional<std::string> generation_text(const json* g) {
  if (!g) return std::nullopt;
  if (g->is_string()) return g->get<std::string>();
  if (g->is_number_unsigned()) return std::to_string(g->get<std::uint64_t>());
  if (g->is_number_integer() && g->get<std::int64_t>() >= 0) return std::to_string(g->get<std::int64_t>());
  return std::nullopt;
}

bool is_known_field(std::string_view id) { return id == kNameField || id == kInstructionsField || id == kToneField; }

std::optional<StyleRecord> read_entity(const json& entity) {
  const json* tombstone = member(entity, "tombstone");
  if (!tombstone || *tombstone != json(false)) return std::nullopt;
  const json* id = member(entity, "entity");
  if (!id || !id->is_string()) return std::nullopt;
  auto generation = generation_text(member(entity, "generation"));
  if (!generation) return std::nullopt;
  const json* fields = member(entity, "fields");
  if (!fields || !fields->is_object()) return std::nullopt;

  StyleRecord style{id->get<std::string>(), std::move(*generation), {}, {}, *fields, true};
  for (const auto& [field, state] : fields->items()) {
    const json* kind = member(state, "state");
    if (!kind || *kind != "value") continue;
    const json* value = member(state, "value");
    if (!is_known_field(field) || !value || !value->is_string()) {
      style.supported = false;
      continue;
    }
    const auto& text = value->get_ref<const std::string&>();
    if (field == kNameField) style.name = text;
    else if (field == kInstructionsField) style.instructions = text;
    else if (!is_tone(text)) style.supported = false;
  }
  return style;
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool is_tone(std::string_view text) { return std::ranges::find(kToneNames, text) != kToneNames.end(); }

std::vector<StyleRecord> read_styles(const json& projection) {
  std::vector<StyleRecord> out;
  const json* entities = member(projection, "entities");
  if (!entities || !entities->is_array()) return out;
  for (const auto& e : *entities) {
    if (auto style = read_entity(e)) out.push_back(std::move(*style));
  }
  std::vector<std::pair<std::string, StyleRecord>> keyed;
  keyed.reserve(out.size());
  for (auto& s : out) keyed.emplace_back(core::settings::unicode_lower(s.name), std::move(s));
  std::ranges::sort(keyed, [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.id < b.second.id;
  });
  out.clear();
  for (auto& [key, s] : keyed) out.push_back(std::move(s));
  return out;
}

const StyleRecord* find_style(const std::vector<StyleRecord>& styles, std::string_view id) {
  auto it = std::ranges::find(styles, id, &StyleRecord::id);
  return it == styles.end() ? nullptr : &*it;
}

std::optional<std::string> style_tone(const StyleRecord& style) {
  const json* value = stored_value(style.fields, kToneField);
  if (!value || !value->is_string() || !is_tone(value->get_ref<const std::string&>())) return std::nullopt;
  return value->get<std::string>();
}

StyleViewEntry rules_view_style_entry(const StyleRecord& style) {
  return StyleViewEntry{style.id, style.name, style.instructions, style.supported, style_tone(style)};
}

bool is_style_id(std::string_view text) {
  constexpr std::string_view kPrefix = "style:";
  if (!text.starts_with(kPrefix)) return false;
  const auto uuid = text.substr(kPrefix.size());
  if (uuid.size() != 36) return false;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? uuid[i] != '-' : !is_lower_hex(uuid[i])) return false;
  }
  return true;
}

}  // namespace zuvo::desktop::styles
