#include "desktop/app_rules_windows/app_rules.h"

#include <algorithm>
#include <cstdint>

#include "core/profiles/targets.h"
#include "core/settings/settings_text.h"
#include "desktop/app_rules_windows/app_identity.h"
#include "desktop/app_rules_windows/app_rule_fields.h"

namespace zuvo::desktop::app_rules_windows {
namespace {

using nlohmann::json;

constexpr std::string_view kWindowsPrefix = "platform.windows.appRule.";
constexpr std::size_t kMaxValueBytes = 64;

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_string(const json* v, std::string_view want) { return v && v->is_string() && v->get_ref<const std::string&>() == want; }

std::optional<std::string> generation_text(const json* g) {
  if (!g) return std::nullopt;
  if (g->is_string()) return g->get<std::string>();
  if (g->is_number_unsigned()) return std::to_string(g->get<std::uint64_t>());
  if (g->is_number_integer() && g->get<std::int64_t>() >= 0) return std::to_string(g->get<std::int64_t>());
  return std::nullopt;
}

// The app key of a Windows basename selector, or none.
std::optional<std::string> selector_identity(const json& fields) {
  const json* selector = member(fields, "selector");
  if (!selector || !is_string(member(*selector, "state"), "value")) return std::nullopt;
  const json* value = member(*selector, "value");
  if (!value || !is_string(member(*value, "kind"), "platform_app") || !is_string(member(*value, "platform"), "windows") ||
      !is_string(member(*value, "identity_strength"), "basename")) {
    return std::nullopt;
  }
  const json* identity = member(*value, "identity");
  if (!identity || !identity->is_string()) return std::nullopt;
  return identity->get<std::string>();
}

bool is_known_field(std::string_view id) {
  if (id == "selector") return true;
  return std::ranges::any_of(kAppRuleFields, [&](const AppRuleField& f) { return f.id == id; });
}

std::optional<AppRule> read_entity(const json& entity) {
  if (!member(entity, "tombstone") || *member(entity, "tombstone") != json(false)) return std::nullopt;
  const json* fields = member(entity, "fields");
  if (!fields || !fields->is_object()) return std::nullopt;
  auto identity = selector_identity(*fields);
  if (!identity) return std::nullopt;
  const json* id = member(entity, "entity");
  if (!id || !id->is_string()) return std::nullopt;
  auto generation = generation_text(member(entity, "generation"));
  if (!generation) return std::nullopt;

  AppRule rule{id->get<std::string>(), std::move(*generation), std::move(*identity), {}, false};
  for (const auto& row : kAppRuleFields) {
    const json* state = member(*fields, row.id);
    if (!state || !is_string(member(*state, "state"), "value")) continue;
    const json* value = member(*state, "value");
    if (value && value->is_boolean()) rule.values.emplace(row.id, value->get<bool>() ? "true" : "false");
    else if (value && value->is_string()) rule.values.emplace(row.id, value->get<std::string>());
  }
  if (auto it = rule.values.find(std::string(kCleanupLevel)); it != rule.values.end()) {
    if (std::ranges::find(kCleanupChoices, it->second) == kCleanupChoices.end()) it->second = "standard";
  }
  for (const auto& [name, state] : fields->items()) {
    if (!is_known_field(name) && is_string(member(state, "state"), "value")) rule.has_unknown_fields = true;
  }
  return rule;
}

json mutate_batch(std::string_view epoch, json mutation) {
  mutation["collection"] = "rules";
  mutation["provenance"] = json{{"origin", "explicit-user"}};
  return json{{"command", "mutate_batch"},
              {"edits", json::array({json{{"collection_epoch", epoch}, {"mutation", std::move(mutation)}}})}};
}

// The JSON value a field stores, or none when the text is not acceptable for it.
std::optional<json> checked_value(const AppRuleField& row, const std::string& text) {
  if (!row.choices.empty() && std::ranges::find(row.choices, text) == row.choices.end()) return std::nullopt;
  if (row.id.starts_with(kWindowsPrefix)) return json(text == "true");
  if (row.id == kStyleId && !is_style_id(text)) return std::nullopt;
  if (text.size() > kMaxValueBytes) return std::nullopt;
  return json(text);
}

}  // namespace

std::vector<AppRule> read_app_rules(const json& projection) {
  const json* entities = member(projection, "entities");
  if (!entities || !entities->is_array()) return {};
  std::vector<const json*> order;
  for (const auto& e : *entities) order.push_back(&e);
  auto entity_id = [](const json* e) -> std::string_view {
    const json* id = member(*e, "entity");
    return id && id->is_string() ? std::string_view(id->get_ref<const std::string&>()) : std::string_view{};
  };
  std::ranges::stable_sort(order, {}, entity_id);

  std::map<std::string, AppRule> by_identity;
  for (const json* e : order) {
    if (auto rule = read_entity(*e)) by_identity.try_emplace(rule->identity, std::move(*rule));
  }
  std::vector<AppRule> out;
  out.reserve(by_identity.size());
  for (auto& [identity, rule] : by_identity) out.push_back(std::move(rule));
  return out;
}

std::string collection_epoch(const json& projection) {
  const json* epoch = member(projection, "collection_epoch");
  return epoch && epoch->is_string() ? epoch->get<std::string>() : "1";
}

json build_app_rule_delete(std::string_view epoch, const AppRule& rule) {
  return mutate_batch(epoch, json{{"entity", rule.entity},
                                  {"generation", rule.generation},
                                  {"kind", "delete"},
                                  {"fields", json::array()}});
}

AppRuleSave build_app_rule_save(std::string_view epoch, const std::optional<AppRule>& existing, std::string_view app,
                                const std::map<std::string, std::string>& values, std::string_view new_entity) {
  const auto key = app_key_from_path(app);
  if (!key) return InvalidRule{false};
  if (existing && existing->identity != *key) return InvalidRule{true};

  std::map<std::string_view, std::string> wanted;  // catalogue id -> trimmed, non-empty value
  for (const auto& row : kAppRuleFields) {
    auto it = values.find(std::string(row.id));
    if (it == values.end()) continue;
    auto trimmed = core::settings::trim_white_space(it->second);
    if (!trimmed.empty()) wanted.emplace(row.id, std::string(trimmed));
  }
  if (wanted.empty() && existing && !existing->has_unknown_fields) return build_app_rule_delete(epoch, *existing);

  json changes = json::array();
  for (const auto& row : kAppRuleFields) {
    const std::string id(row.id);
    const std::string* held = nullptr;
    if (existing) {
      if (auto h = existing->values.find(id); h != existing->values.end()) held = &h->second;
    }
    auto it = wanted.find(row.id);
    if (it == wanted.end()) {
      if (held) changes.push_back(json{{"id", id}, {"value", {{"state", "inherit"}}}});
      continue;
    }
    if (held && *held == it->second) continue;
    auto value = checked_value(row, it->second);
    if (!value) return InvalidRule{false};
    changes.push_back(json{{"id", id}, {"value", {{"state", "value"}, {"value", std::move(*value)}}}});
  }
  if (changes.empty()) return NothingToDo{};

  if (existing) {
    return mutate_batch(epoch, json{{"entity", existing->entity},
                                    {"generation", existing->generation},
                                    {"kind", "update"},
                                    {"fields", std::move(changes)}});
  }
  changes.push_back(json{{"id", "selector"},
                         {"value",
                          {{"state", "value"}, {"value", core::profiles::selector_to_json(
                                                             core::profiles::windows_app_selector(*key))}}}});
  return mutate_batch(epoch, json{{"entity", new_entity},
                                  {"generation", "1"},
                                  {"kind", "create"},
                                  {"fields", std::move(changes)}});
}

}  // namespace zuvo::desktop::app_rules_windows
