#include "hub/dictation/shortcut_editor/shortcut_action.h"

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {

base::codec::CodecResult<Action> read_action(const nlohmann::json& value) {
  return base::codec::read_json_value<Action>(value);
}

base::codec::CodecResult<ShortcutTarget> read_shortcut_target(const nlohmann::json& value) {
  return base::codec::read_json_value<ShortcutTarget>(value);
}

}  // namespace zuvo::hub::dictation
