#include "hub/dictation/app_rules/app_rules.h"

#include <algorithm>
#include <variant>

#include "base/uuid.h"
#include "core/settings/settings_text.h"
#include "desktop/app_rules_windows/app_identity.h"
#include "desktop/app_rules_windows/app_rule_fields.h"
#include "desktop/styles/style_commands.h"
#include "hub/platform/stage_log/stage_log.h"
#include "hub/dictation/app_rules/running_apps.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

namespace arw = desktop::app_rules_windows;
namespace st = desktop::styles;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

// The detected kind of app of a key; every app is "general" until the app profiles catalogue
// lands.
std::string writing_destination(std::string_view /*key*/) { return "general"; }

CommandError invalid(bool rule_changed) {
  if (rule_changed) return CommandError{"refused", std::string(kRuleChanged)};
  return CommandError{"invalid_request", std::string(kInvalidRule)};
}

}  // namespace

std::string new_app_rule_id() { return "app:" + base::Uuid::v4().to_string(); }
std::string new_style_id() { return "style:" + base::Uuid::v4().to_string(); }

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
  // Names come from other processes and other devices: never fail on a bad UTF-8 sequence.
  return out.dump(-1, ' ', false, ordered::error_handler_t::replace);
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

  if (auto styles = project_collection("styles")) {
    for (const auto& style : st::read_styles(*styles)) view.styles.push_back(st::rules_view_style_entry(style));
  }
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
  auto saved = save_rule(arw::collection_epoch(*rules), find_app_rule(*rules, app), app, values, new_app_rule_id());
  if (!saved) return std::unexpected(std::move(saved.error()));
  wake();
  return view();
}

std::expected<void, CommandError> AppRules::save_rule(std::string_view epoch, const std::optional<AppRule>& existing,
                                                      std::string_view app,
                                                      const std::map<std::string, std::string>& values,
                                                      std::string_view new_entity) {
  auto answer = arw::build_app_rule_save(epoch, existing, app, values, new_entity);
  if (const auto* bad = std::get_if<arw::InvalidRule>(&answer)) return std::unexpected(invalid(bad->rule_changed));
  if (const auto* command = std::get_if<json>(&answer)) return send("rules", *command);
  return {};
}

void AppRules::wake() {
  if (wake_) wake_();
}

std::expected<AppRulesView, CommandError> AppRules::delete_rule(std::string_view app) {
  auto rules = project_collection("rules");
  if (!rules) return std::unexpected(std::move(rules.error()));
  if (auto rule = find_app_rule(*rules, app)) {
    auto sent = send("rules", arw::build_app_rule_delete(arw::collection_epoch(*rules), *rule));
    if (!sent) return std::unexpected(std::move(sent.error()));
  }
  wake();
  return view();
}

std::expected<AppRulesView, CommandError> AppRules::tone(std::string_view app, std::optional<std::string_view> tone) {
  if (tone && !st::is_tone(*tone)) return std::unexpected(CommandError{"invalid_request", std::string(kNotATone)});
  if (!arw::app_key_from_path(app)) return std::unexpected(CommandError{"invalid_request", std::string(kNotAnApp)});
  auto rules = project_collection("rules");
  if (!rules) return std::unexpected(std::move(rules.error()));
  auto styles_projection = project_collection("styles");
  if (!styles_projection) return std::unexpected(std::move(styles_projection.error()));
  const auto styles = st::read_styles(*styles_projection);
  const auto rule = find_app_rule(*rules, app);
  const st::StyleRecord* pointed = nullptr;
  std::optional<std::string_view> rule_entity;
  if (rule) {
    rule_entity = rule->entity;
    if (auto it = rule->values.find(std::string(arw::kStyleId)); it != rule->values.end()) {
      pointed = st::find_style(styles, it->second);
    }
  }
  const auto display_name = arw::app_display_name(app, std::nullopt);
  const auto change = st::style_tone_change(arw::collection_epoch(*styles_projection), tone, pointed, rule_entity,
                                            *rules, styles, display_name, new_style_id());
  if (change) {
    if (auto sent = send("styles", change->command); !sent) return std::unexpected(std::move(sent.error()));
    if (change->point_rule) {
      auto values = rule ? rule->values : std::map<std::string, std::string>{};
      values[std::string(arw::kStyleId)] = change->style_id;
      auto saved = save_rule(arw::collection_epoch(*rules), rule, app, values, new_app_rule_id());
      if (!saved) return std::unexpected(std::move(saved.error()));
    }
  }
  wake();
  return view();
}

std::expected<AppRulesView, CommandError> AppRules::remove_style(std::string_view app) {
  auto rules = project_collection("rules");
  if (!rules) return std::unexpected(std::move(rules.error()));
  const auto rule = find_app_rule(*rules, app);
  if (!rule) return view();
  auto styles_projection = project_collection("styles");
  if (!styles_projection) return std::unexpected(std::move(styles_projection.error()));
  const auto styles = st::read_styles(*styles_projection);
  const auto display_name = arw::app_display_name(rule->identity, std::nullopt);

  std::optional<st::StyleRecord> own;
  if (auto it = rule->values.find(std::string(arw::kStyleId)); it != rule->values.end()) {
    own = st::app_own_style(it->second, rule->entity, display_name, *rules, styles);
  }
  auto values = rule->values;
  for (auto id : {arw::kCleanupLevel, arw::kStyleId, arw::kAutoSubmit}) values.erase(std::string(id));
  const auto epoch = arw::collection_epoch(*rules);
  if (!values.empty() || rule->has_unknown_fields) {
    if (auto saved = save_rule(epoch, rule, app, values, ""); !saved) return std::unexpected(std::move(saved.error()));
  } else if (auto sent = send("rules", arw::build_app_rule_delete(epoch, *rule)); !sent) {
    return std::unexpected(std::move(sent.error()));
  }
  if (own) {
    auto sent = send("styles", st::style_delete_builder(arw::collection_epoch(*styles_projection), *own));
    if (!sent) return std::unexpected(std::move(sent.error()));
    // A deleted style is never the next style.
    std::lock_guard lock(next_style_mutex_);
    if (next_style_ == own->id) next_style_.reset();
  }
  wake();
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
  const auto count = arw::read_app_rules(*rules).size();
  bool changed = false;
  {
    std::lock_guard lock(cache_mutex_);
    changed = !cache_ || cache_->rules != *rules || cache_->styles != *styles;
    cache_ = Cache{std::move(*rules), std::move(*styles)};
  }
  platform::stage_log_write("app rules", "read: " + std::to_string(count) + " app rule(s)");
  return changed;
}

}  // namespace zuvo::hub::dictation::app_rules
