#include "hub/lib/dictation_shortcut_settings.h"

#include <cstdint>
#include <limits>

namespace zuvo::hub {
namespace {

using dictation::take::GestureMode;
using dictation::take::ShortcutBinding;

constexpr std::uint32_t kRightAltVk = 165;

// A non-negative integer no larger than `max`; none otherwise (floats and texts included).
std::optional<std::uint64_t> whole_number(const nlohmann::json& value, std::uint64_t max) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    return n <= max ? std::optional(n) : std::nullopt;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    return n >= 0 && static_cast<std::uint64_t>(n) <= max ? std::optional(static_cast<std::uint64_t>(n))
                                                           : std::nullopt;
  }
  return std::nullopt;
}

GestureMode mode_of(const std::optional<nlohmann::json>& value) {
  if (!value || !value->is_string()) return GestureMode::hybrid;
  const auto& text = value->get_ref<const std::string&>();
  if (text == "pushToTalk") return GestureMode::hold;
  if (text == "toggle") return GestureMode::toggle;
  return GestureMode::hybrid;
}

std::vector<ShortcutBinding> bindings_from_list(const nlohmann::json& list) {
  std::vector<ShortcutBinding> out;
  for (const auto& element : list) {
    if (!element.is_object()) continue;
    const auto vk_member = element.find("vk");
    if (vk_member == element.end()) continue;
    const auto vk = whole_number(*vk_member, std::numeric_limits<std::uint32_t>::max());
    if (!vk || *vk == 0) continue;
    std::uint16_t sides = 0;
    if (const auto s = element.find("sides"); s != element.end()) {
      sides = static_cast<std::uint16_t>(whole_number(*s, std::numeric_limits<std::uint16_t>::max()).value_or(0));
    }
    out.push_back(ShortcutBinding{static_cast<std::uint32_t>(*vk), sides});
  }
  return out;
}

// The hot-key modifier set (Alt 1, Ctrl 2, Shift 4, Win 8) as a sides mask of "either side".
std::uint16_t sides_of_modifiers(std::uint64_t modifiers) {
  std::uint16_t sides = 0;
  if (modifiers & 2) sides |= 1;   // Ctrl
  if (modifiers & 1) sides |= 4;   // Alt
  if (modifiers & 4) sides |= 16;  // Shift
  if (modifiers & 8) sides |= 64;  // Win
  return sides;
}

std::vector<ShortcutBinding> bindings_from_pair(const SettingReader& read) {
  const auto vk_value = read("localHotkeyVk");
  const std::uint64_t vk =
      vk_value ? whole_number(*vk_value, std::numeric_limits<std::uint32_t>::max()).value_or(0) : kRightAltVk;
  if (vk == 0) return {};
  const auto modifiers_value = read("localHotkeyModifiers");
  const std::uint64_t modifiers =
      modifiers_value ? whole_number(*modifiers_value, std::numeric_limits<std::uint32_t>::max()).value_or(0) : 0;
  return {ShortcutBinding{static_cast<std::uint32_t>(vk), sides_of_modifiers(modifiers)}};
}

}  // namespace

DictationShortcutSettings read_dictation_shortcut_settings(const SettingReader& read) {
  DictationShortcutSettings out;
  out.mode = mode_of(read("localMicMode"));
  const auto list = read("localHotkeyBindings");
  out.bindings = list && list->is_array() ? bindings_from_list(*list) : bindings_from_pair(read);
  if (out.bindings.size() > kDictationBindingsMax) out.bindings.resize(kDictationBindingsMax);
  return out;
}

}  // namespace zuvo::hub
