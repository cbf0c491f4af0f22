#include "hub/dictation/take/parts/take_options.h"

#include "hub/dictation/take/parts/marker_style.h"
#include "hub/dictation/take/parts/take_text.h"

namespace zuvo::hub::dictation::take {

namespace {

// A rule text counts only when present and not empty.
const std::optional<std::string>& rule_text(const std::optional<std::string>& rule, const std::optional<std::string>& fallback) {
  return rule && !rule->empty() ? rule : fallback;
}

}  // namespace

ResolvedOptions resolve_take_options(bool ask, std::optional<std::string_view> app_path, const TakeAppRule& rule,
                                     const TakeSettings& settings, std::string_view dictation_language_selection) {
  ResolvedOptions out;
  out.language_selection =
      rule.language && !rule.language->empty() ? *rule.language : std::string(dictation_language_selection);
  if (ask) {
    out.cleanup_level = "off";
  } else {
    const auto& level = rule_text(rule.cleanup, settings.cleanup_level);
    out.cleanup_level = level && (*level == "light" || *level == "standard" || *level == "polished") ? *level : "standard";
    const auto& target = rule_text(rule.translation_target, settings.translate_target);
    const std::string lowered = ascii_lower(trim_space(target.value_or("off")));
    if (!lowered.empty() && lowered != "off" && lowered != "auto") out.translation_target = lowered;
    out.auto_submit = rule.auto_submit ? *rule.auto_submit : settings.auto_submit;
  }
  out.lists_allowed = !ask && out.cleanup_level != "light";
  out.marker_style = resolve_marker_style(app_path, settings.marker_style);
  if (out.lists_allowed) out.list_marker = list_marker_for(out.marker_style);
  return out;
}

std::string rule_value_text(const std::optional<std::string>& value) {
  return value ? "Some(\"" + *value + "\")" : "None";
}

std::string rule_value_text(const std::optional<bool>& value) {
  return value ? std::string(*value ? "Some(true)" : "Some(false)") : "None";
}

}  // namespace zuvo::hub::dictation::take
