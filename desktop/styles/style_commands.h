#pragma once
// The lane commands that write writing styles to the account store's collection "styles": save,
// delete, the tone an app's own style carries, and which style is an app's own. Pure: JSON and
// records in, lane commands out; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/styles/style_record.h"

namespace zuvo::desktop::styles {

inline constexpr std::size_t kMaxNameBytes = 256;
inline constexpr std::size_t kMaxInstructionsBytes = 65536;

struct NothingToDo {
  friend bool operator==(NothingToDo, NothingToDo) = default;
};
struct InvalidStyle {
  friend bool operator==(InvalidStyle, InvalidStyle) = default;
};
using StyleSave = std::variant<NothingToDo, InvalidStyle, nlohmann::json>;

// Creates a style under `new_id` (no `existing`) or updates `existing` with the trimmed name and
// the instructions. Invalid: trimmed name empty or over 256 bytes, instructions over 65,536 bytes,
// `existing` not supported, or (creating) `new_id` no style id. Nothing to do: both unchanged.
StyleSave style_save_builder(std::string_view collection_epoch, const StyleRecord* existing, std::string_view name,
                             std::string_view instructions, std::string_view new_id);

// The delete (tombstone) lane command of the style.
nlohmann::json style_delete_builder(std::string_view collection_epoch, const StyleRecord& style);

// True when a live rule of the "rules" projection other than `rule_entity` points to the style.
bool style_used_by_other_rule(std::string_view style_id, std::optional<std::string_view> rule_entity,
                              const nlohmann::json& rules);

// The style with that id when it is the app's own: supported, named exactly `display_name`, and no
// other rule points to it. Else none.
std::optional<StyleRecord> app_own_style(std::string_view style_id, std::string_view rule_entity,
                                         std::string_view display_name, const nlohmann::json& rules,
                                         const std::vector<StyleRecord>& styles);

struct ToneChange {
  std::string style_id;
  nlohmann::json command;  // for the lane "styles"
  bool point_rule = false;  // the app's rule must now name `style_id`
  friend bool operator==(const ToneChange&, const ToneChange&) = default;
};

// Gives the app's own style the tone. When the rule's style is the app's own, its tone is changed
// (no tone clears it); otherwise a tone makes a new own style under `new_id`, named after the app,
// which the rule must then point to (a style shared with other rules is never changed). None:
// nothing to do (the tone already holds, or no tone and no own style).
std::optional<ToneChange> style_tone_change(std::string_view collection_epoch, std::optional<std::string_view> tone,
                                            const StyleRecord* rule_style,
                                            std::optional<std::string_view> rule_entity,
                                            const nlohmann::json& rules, const std::vector<StyleRecord>& styles,
                                            std::string_view display_name, std::string_view new_id);

}  // namespace zuvo::desktop::styles
