#pragma once
// What a starting take carries from the app rule of the application in front and the settings:
// its language, cleanup level, translation target, auto-submit, lists and list marker. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::hub::dictation::take {

// The app rule of the application in front as a take reads it; empty for Ask takes.
struct TakeAppRule {
  std::optional<bool> dictation;
  std::optional<std::string> language;
  std::optional<std::string> cleanup;
  std::optional<std::string> writing_style;
  std::optional<std::string> translation_target;
  std::optional<bool> auto_submit;

  bool sets_anything() const {
    return dictation || language || cleanup || writing_style || translation_target || auto_submit;
  }
};

// The settings a take reads; a text setting is present only when it is a text.
struct TakeSettings {
  std::optional<std::string> cleanup_level;
  std::optional<std::string> translate_target;
  bool auto_submit = false;  // only the boolean true
  std::optional<std::string> marker_style;
  std::optional<std::string> writing_tone;
  std::optional<std::string> style_instructions;
  std::optional<std::string> pill_live_words;
};

struct ResolvedOptions {
  std::string language_selection;
  std::string cleanup_level;  // "off" (Ask takes), "light", "standard" or "polished"
  std::optional<std::string> translation_target;
  bool auto_submit = false;
  bool lists_allowed = false;
  std::string marker_style;              // "markdown" or "bullet"
  std::optional<std::string> list_marker;  // only when lists are allowed
};

// The take-options resolver. `app_path` is the application in front (none for Ask takes).
ResolvedOptions resolve_take_options(bool ask, std::optional<std::string_view> app_path, const TakeAppRule& rule,
                                     const TakeSettings& settings, std::string_view dictation_language_selection);

// "None", or "Some(\"text\")" / "Some(true)" as the app-rule log line writes its values.
std::string rule_value_text(const std::optional<std::string>& value);
std::string rule_value_text(const std::optional<bool>& value);

}  // namespace zuvo::hub::dictation::take
