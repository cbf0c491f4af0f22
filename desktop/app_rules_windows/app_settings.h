#pragma once
// The per-take settings of the application in front, resolved from the cached "rules" and
// "styles" projections and the one-shot next style. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::desktop::app_rules_windows {

struct AppSettings {
  std::optional<bool> dictation_enabled;
  std::optional<bool> auto_submit;
  std::optional<std::string> language;
  std::optional<std::string> cleanup_level;
  std::optional<std::string> writing_destination;
  std::optional<std::string> style_id;  // the next style when given, else the rule's
  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// The rule of the app's key in `rules` gives the members; a path without a key (or an app without
// a rule) gives only the next style. `styles` is handed through for the style lookup.
AppSettings resolve_app_settings(std::optional<std::string_view> app_path, const nlohmann::json& rules,
                                 const nlohmann::json& styles, std::optional<std::string_view> next_style);

}  // namespace zuvo::desktop::app_rules_windows
