#include "desktop/app_rules_windows/app_settings.h"

#include <nlohmann/json.hpp>

#include "desktop/app_rules_windows/app_identity.h"
#include "desktop/app_rules_windows/app_rule_fields.h"
#include "desktop/app_rules_windows/app_rules.h"

namespace zuvo::desktop::app_rules_windows {
namespace {

std::optional<std::string> value_of(const AppRule& rule, std::string_view id) {
  auto it = rule.values.find(std::string(id));
  if (it == rule.values.end()) return std::nullopt;
  return it->second;
}

std::optional<bool> flag_of(const AppRule& rule, std::string_view id) {
  auto v = value_of(rule, id);
  if (!v) return std::nullopt;
  return *v == "true";
}

}  // namespace

AppSettings resolve_app_settings(std::optional<std::string_view> app_path, const nlohmann::json& rules,
                                 const nlohmann::json& /*styles*/, std::optional<std::string_view> next_style) {
  AppSettings out;
  if (next_style) out.style_id = std::string(*next_style);
  const auto key = app_path ? app_key_from_path(*app_path) : std::nullopt;
  if (!key) return out;
  for (const auto& rule : read_app_rules(rules)) {
    if (rule.identity != *key) continue;
    out.dictation_enabled = flag_of(rule, kDictationEnabled);
    out.auto_submit = flag_of(rule, kAutoSubmit);
    out.language = value_of(rule, kLanguage);
    out.cleanup_level = value_of(rule, kCleanupLevel);
    out.writing_destination = value_of(rule, kWritingDestination);
    if (!out.style_id) out.style_id = value_of(rule, kStyleId);
    break;
  }
  return out;
}

}  // namespace zuvo::desktop::app_rules_windows
