#include "desktop/styles/style_commands.h"

#include "core/settings/settings_text.h"

namespace zuvo::desktop::styles {
namespace {

using nlohmann::json;

json mutate_batch(std::string_view epoch, json mutation) {
  mutation["collection"] = "styles";
  mutation["provenance"] = json{{"origin", "explicit-user"}};
  return json{{"command", "mutate_batch"},
              {"edits", json::array({json{{"collection_epoch", epoch}, {"mutation", std::move(mutation)}}})}};
}

json set_value(std::string_view id, std::string_view text) {
  return json{{"id", id}, {"value", {{"state", "value"}, {"value", text}}}};
}

json inherit(std::string_view id) { return json{{"id", id}, {"value", {{"state", "inherit"}}}}; }

json update(std::string_view epoch, const StyleRecord& style, json changes) {
  return mutate_batch(epoch, json{{"entity", style.id},
                                  {"generation", style.generation},
                                  {"kind", "update"},
                                  {"fields", std::move(changes)}});
}

json create(std::string_view epoch, std::string_view id, json changes) {
  return mutate_batch(epoch, json{{"entity", id}, {"generation", "1"}, {"kind", "create"}, {"fields", std::move(changes)}});
}

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

StyleSave style_save_builder(std::string_view epoch, const StyleRecord* existing, std::string_view name,
                             std::string_view instructions, std::string_view new_id) {
  const auto trimmed = core::settings::trim_white_space(name);
  if (trimmed.empty() || trimmed.size() > kMaxNameBytes || instructions.size() > kMaxInstructionsBytes) {
    return InvalidStyle{};
  }
  if (existing) {
    if (!existing->supported) return InvalidStyle{};
    if (existing->name == trimmed && existing->instructions == instructions) return NothingToDo{};
    return update(epoch, *existing,
                  json::array({set_value(kNameField, trimmed), set_value(kInstructionsField, instructions)}));
  }
  if (!is_style_id(new_id)) return InvalidStyle{};
  return create(epoch, new_id, json::array({set_value(kNameField, trimmed), set_value(kInstructionsField, instructions)}));
}

json style_delete_builder(std::string_view epoch, const StyleRecord& style) {
  return mutate_batch(epoch, json{{"entity", style.id},
                                  {"generation", style.generation},
                                  {"kind", "delete"},
                                  {"fields", json::array()}});
}

bool style_used_by_other_rule(std::string_view style_id, std::optional<std::string_view> rule_entity,
                              const json& rules) {
  const json* entities = member(rules, "entities");
  if (!entities || !entities->is_array()) return false;
  for (const auto& e : *entities) {
    const json* tombstone = member(e, "tombstone");
    if (!tombstone || *tombstone != json(false)) continue;
    const json* id = member(e, "entity");
    if (rule_entity && id && id->is_string() && id->get_ref<const std::string&>() == *rule_entity) continue;
    const json* fields = member(e, "fields");
    const json* state = fields ? member(*fields, "styleId") : nullptr;
    if (!state || !member(*state, "state") || *member(*state, "state") != "value") continue;
    const json* value = member(*state, "value");
    if (value && value->is_string() && value->get_ref<const std::string&>() == style_id) return true;
  }
  return false;
}

std::optional<StyleRecord> app_own_style(std::string_view style_id, std::string_view rule_entity,
                                         std::string_view display_name, const json& rules,
                                         const std::vector<StyleRecord>& styles) {
  const StyleRecord* style = find_style(styles, style_id);
  if (!style || !style->supported || style->name != display_name) return std::nullopt;
  if (style_used_by_other_rule(style_id, rule_entity, rules)) return std::nullopt;
  return *style;
}

std::optional<ToneChange> style_tone_change(std::string_view epoch, std::optional<std::string_view> tone,
                                            const StyleRecord* rule_style,
                                            std::optional<std::string_view> rule_entity, const json& rules,
                                            const std::vector<StyleRecord>& styles, std::string_view display_name,
                                            std::string_view new_id) {
  if (tone && !is_tone(*tone)) return std::nullopt;
  std::optional<StyleRecord> own;
  if (rule_style && rule_entity) own = app_own_style(rule_style->id, *rule_entity, display_name, rules, styles);

  if (own) {
    const auto current = style_tone(*own);
    if (current == tone) return std::nullopt;
    json change = tone ? set_value(kToneField, *tone) : inherit(kToneField);
    return ToneChange{own->id, update(epoch, *own, json::array({std::move(change)})), false};
  }
  if (!tone || !is_style_id(new_id)) return std::nullopt;
  const auto name = core::settings::trim_white_space(display_name);
  return ToneChange{std::string(new_id),
                    create(epoch, new_id,
                           json::array({set_value(kNameField, name), set_value(kInstructionsField, ""),
                                        set_value(kToneField, *tone)})),
                    true};
}

}  // namespace zuvo::desktop::styles
