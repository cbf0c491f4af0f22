#include "hub/dictation/app_rules/app_rules.h"

#include <algorithm>
#include <variant>

#include "base/uuid.h"
#include "core/settings/settings_text.h"
#include "desktop/app_rules_windows/app_identity.h"
#include "desktop/app_rules_windows/app_rule_fields.h"
#include "hub/dictation/app_rules/running_apps.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

namespace arw = desktop::app_rules_windows;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> field_text(const json& fields, std::string_view id) {
  const json* state = member(fields, id);
  if (!state || !state->is_object() || state->value("state", "") != "value") return std::nullopt;
  const json* value = member(*state, "value");
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The live styles of a "styles" projection, in entity order.
std::vector<StyleEntry> read_styles(const json& projection) {
  std::vector<StyleEntry> out;
  const json* entities = member(projection, "entities");
  if (!entities || !entities->is_array()) return out;
  for (const auto& e : *entities) {
    const json* id = member(e, "entity");
    const json* fields = member(e, "fields");
    const json* tombstone = member(e, "tombstone");
    if (!id || !id->is_string() || !fields || !tombstone || *tombstone != json(false)) continue;
    out.push_back(StyleEntry{id->get<std::string>(), field_text(*fields, "name").value_or(""),
                             field_text(*fields, "instructions").value_or(""), true, field_text(*fields, "tone")});
  }
  std::ranges::stable_sort(out, {}, &StyleEntry::id);
  return out;
}

// The detected kind of app of a key; every app is "general" until the app profiles catalogue
// lands.
std::string writing_destination(std::string_view /*key*/) { return "general"; }

CommandError invalid(bool rule_changed) {
  if (rule_changed) return CommandError{"refused", std::string(kRuleChanged)};
  return CommandError{"invalid_request", std::string(kInvalidRule)};
}

}  // namespace

std::string new_app_rule_id() { return "app:" + base::Uuid::v4().to_string(); }

std::string app_rules_view_json(const AppRulesView& view) {
  ordered out;
  out["loaded"] = view.loaded;
  out["rules"] = ordered::array();
  for (const auto& rule : view.rules) {
    ordered values = ordered::object();
    for (const auto& [id, text] : rule.values) values[id] = text;  // std::map: byte order of ids
    out["rules"].push_back(ordered{{"app", rule.identity}, {"values", std::move(values)}});
  }
  out["apps"] = ordered::array();
  for (const auto& app : view.apps) out["apps"].push_back(ordered{{"exe", app.exe}, {"name", app.name}, {"kind", app.kind}});
  out["fields"] = ordered::array();
  for (const auto& row : arw::kAppRuleFields) {
    ordered choices = ordered::array();
    for (auto c : row.choices) choices.push_back(c);
    out["fields"].push_back(ordered{{"id", row.id}, {"label", row.label}, {"choices", std::move(choices)}});
  }
  out["line"] = view.line;
  out["styles"] = ordered::array();
  for (const auto& s : view.styles) {
    out["styles"].push_back(ordered{{"id", s.id},
                                    {"name", s.name},
                                    {"instructions", s.instructions},
                                    {"supported", s.supported},
                                    {"tone", s.tone ? ordered(*s.tone) : ordered(nullptr)}});
  }
  out["nextStyle"] = view.next_style ? ordered(*view.next_style) : ordered(nullptr);
  return out.dump();
}

std::expected<json, CommandError> AppRules::project_collection(std::string_view collection) {
  return lanes_.lane_request(collection, json{{"command", "project"}, {"collection", collection}});
}

std::expected<void, CommandError> AppRules::send(std::string_view lane, const json& command) {
  auto answer = lanes_.lane_request(lane, command);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

std::optional<AppRule> AppRules::find_app_rule(const json& rules, std::string_view app) {
  const auto key = arw::app_key_from_path(app);
  if (!key) return std::nullopt;
  for (auto& rule : arw::read_app_rules(rules)) {
    if (rule.identity == *key) return std::move(rule);
  }
  return std::nullopt;
}

AppRulesView AppRules::view() {
  AppRulesView view;
  if (auto rules = project_collection("rules")) {
    view.rules = arw::read_app_rules(*rules);
    view.loaded = true;
  }
  view.line = lanes_.account_store_open() ? "Rules sync between your PCs." : "Rules stay on this PC until it syncs.";

  struct Candidate {
    std::string key;
    std::optional<std::string> name;
  };
  std::vector<Candidate> candidates;
  for (const auto& app : running_apps(windows_)) {
    if (!arw::is_app_rule_target(app.key)) continue;
    candidates.push_back({app.key, windows_.executable_display_name(app.path)});
  }
  for (const auto& rule : view.rules) {
    if (std::ranges::none_of(candidates, [&](const Candidate& c) { return c.key == rule.identity; })) {
      candidates.push_back({rule.identity, std::nullopt});
    }
  }
  for (const auto& c : candidates) {
    std::optional<std::string_view> given;
    if (c.name) given = *c.name;
    view.apps.push_back(AppEntry{c.key, arw::app_display_name(c.key, given), writing_destination(c.key)});
  }
  std::ranges::stable_sort(view.apps, {}, [](const AppEntry& a) { return core::settings::unicode_lower(a.name); });

  if (auto styles = project_collection("styles")) view.styles = read_styles(*styles);
  {
    std::lock_guard lock(next_style_mutex_);
    view.next_style = next_style_;
  }
  return view;
}

std::expected<AppRulesView, CommandError> AppRules::save(std::string_view app,
                                                         const std::map<std::string, std::string>& values) {
  auto rules = project_collection("rules");
  if (!rules) return std::unexpected(std::move(rules.error()));
  const auto epoch = arw::collection_epoch(*rules);
  const auto existing = find_app_rule(*rules, app);
  auto answer = arw::build_app_rule_save(epoch, existing, app, values, new_app_rule_id());
  if (const auto* bad = std::get_if<arw::InvalidRule>(&answer)) return std::unexpected(invalid(bad->rule_changed));
  if (const auto* command = std::get_if<json>(&answer)) {
    if (auto sent = send("rules", *command); !sent) return std::unexpected(std::move(sent.error()));
  }
  return view();
}

std::expected<AppRulesView, CommandError> AppRules::delete_rule(std::string_view app) {
  auto rules = project_collection("rules");
  if (!rules) return std::unexpected(std::move(rules.error()));
  if (auto rule = find_app_rule(*rules, app)) {
    auto sent = send("rules", arw::build_app_rule_delete(arw::collection_epoch(*rules), *rule));
    if (!sent) return std::unexpected(std::move(sent.error()));
  }
  return view();
}

void AppRules::set_next_style(std::optional<std::string> style_id) {
  std::lock_guard lock(next_style_mutex_);
  next_style_ = std::move(style_id);
}

AppSettings AppRules::take_app_settings(std::optional<std::string_view> app_path) {
  std::optional<std::string> next;
  {
    std::lock_guard lock(next_style_mutex_);
    next = std::exchange(next_style_, std::nullopt);
  }
  std::lock_guard lock(cache_mutex_);
  if (!cache_) return AppSettings{};
  std::optional<std::string_view> next_view;
  if (next) next_view = *next;
  return arw::resolve_app_settings(app_path, cache_->rules, cache_->styles, next_view);
}

AppSettings AppRules::peek_app_settings(std::optional<std::string_view> app_path) {
  std::lock_guard lock(cache_mutex_);
  if (!cache_) return AppSettings{};
  return arw::resolve_app_settings(app_path, cache_->rules, cache_->styles, std::nullopt);
}

std::expected<bool, CommandError> AppRules::refresh() {
  auto rules = project_collection("rules");
  if (!rules) return std::unexpected(std::move(rules.error()));
  auto styles = project_collection("styles");
  if (!styles) return std::unexpected(std::move(styles.error()));
  std::lock_guard lock(cache_mutex_);
  const bool changed = !cache_ || cache_->rules != *rules || cache_->styles != *styles;
  cache_ = Cache{std::move(*rules), std::move(*styles)};
  return changed;
}

}  // namespace zuvo::hub::dictation::app_rules
