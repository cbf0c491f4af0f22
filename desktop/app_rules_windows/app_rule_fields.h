#pragma once
// The six fields a per-app rule can set, in the order of the rules view and of the field changes
// of a save. An empty choice list means any text (checked by the save builder).

#include <array>
#include <span>
#include <string_view>

namespace zuvo::desktop::app_rules_windows {

struct AppRuleField {
  std::string_view id;
  std::string_view label;
  std::span<const std::string_view> choices;
};

inline constexpr std::string_view kStyleId = "styleId";
inline constexpr std::string_view kLanguage = "language";
inline constexpr std::string_view kCleanupLevel = "cleanupLevel";
inline constexpr std::string_view kWritingDestination = "writingDestination";
inline constexpr std::string_view kDictationEnabled = "platform.windows.appRule.dictationEnabled";
inline constexpr std::string_view kAutoSubmit = "platform.windows.appRule.autoSubmit";

inline constexpr std::array<std::string_view, 3> kCleanupChoices = {"light", "standard", "polished"};
inline constexpr std::array<std::string_view, 5> kDestinationChoices = {"chat", "email", "document", "ai_prompt",
                                                                        "general"};
inline constexpr std::array<std::string_view, 2> kBooleanChoices = {"true", "false"};

inline constexpr std::array<AppRuleField, 6> kAppRuleFields = {{
    {kStyleId, "Style", {}},
    {kLanguage, "Language you speak", {}},
    {kCleanupLevel, "Cleanup", kCleanupChoices},
    {kWritingDestination, "Kind of app", kDestinationChoices},
    {kDictationEnabled, "Dictation here", kBooleanChoices},
    {kAutoSubmit, "Press Return when I finish", kBooleanChoices},
}};

}  // namespace zuvo::desktop::app_rules_windows
