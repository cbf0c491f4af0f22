#pragma once
// The dictation shortcut as the settings hold it: the gesture mode from `localMicMode` and the
// bindings from `localHotkeyBindings`, or from the older `localHotkeyVk` / `localHotkeyModifiers`
// pair when that key holds no list. Missing or malformed values never fail; they fall back to
// hybrid mode and to the right Alt key, or to no binding. Pure; any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/dictation/take/controller/controller_message.h"
#include "hub/dictation/take/controller/gesture_machine.h"

namespace zuvo::hub {

inline constexpr std::size_t kDictationBindingsMax = 5;

struct DictationShortcutSettings {
  dictation::take::GestureMode mode = dictation::take::GestureMode::hybrid;
  // At most kDictationBindingsMax; each binding's `modifiers` is its sides mask.
  std::vector<dictation::take::ShortcutBinding> bindings;
};

// A setting's value; none when it has none.
using SettingReader = std::function<std::optional<nlohmann::json>(std::string_view key)>;

DictationShortcutSettings read_dictation_shortcut_settings(const SettingReader& read);

}  // namespace zuvo::hub
