#include "hub/dictation/insertion/synthetic_keys.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/utf.h"
#include "hub/dictation/insertion/paste_apps.h"

namespace zuvo::hub::dictation::insertion {
namespace {

constexpr std::uint16_t kModifierKeys[8] = {160, 161, 162, 163, 164, 165, 91, 92};

bool counts_as_other_key(std::uint16_t code) {
  if (code >= 16 && code <= 18) return false;
  if (code >= 160 && code <= 165) return false;
  switch (code) {
    case 91: case 92: case 20: case 144: case 145: case 231: case 232: return false;
    default: return true;
  }
}

os::KeyInput to_input(const KeyEvent& e) { return {e.vk, e.up, e.extended, false, 0}; }

std::uint32_t send(os::Keyboard& keyboard, const std::vector<os::KeyInput>& inputs) {
  if (inputs.empty()) return 0;
  return keyboard.send_inputs(inputs, kInjectedInputMarker);
}

}  // namespace

KeyboardSnapshot keyboard_snapshot(os::Keyboard& keyboard) {
  KeyboardSnapshot snapshot;
  for (int bit = 0; bit < 8; ++bit) {
    if (keyboard.is_key_down(kModifierKeys[bit])) snapshot.held_modifiers |= std::uint8_t(1u << bit);
  }
  for (std::uint16_t code = 8; code <= 254; ++code) {
    if (counts_as_other_key(code) && keyboard.is_key_down(code)) {
      snapshot.other_key = true;
      break;
    }
  }
  return snapshot;
}

std::uint32_t send_key_inputs(os::Keyboard& keyboard, std::span<const KeyEvent> events) {
  std::vector<os::KeyInput> inputs;
  const std::size_t count = std::min<std::size_t>(events.size(), std::numeric_limits<std::uint32_t>::max());
  inputs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) inputs.push_back(to_input(events[i]));
  return send(keyboard, inputs);
}

KeysSent type_text(os::Keyboard& keyboard, std::string_view utf8) {
  const KeyboardSnapshot snapshot = keyboard_snapshot(keyboard);
  std::vector<os::KeyInput> inputs;
  for (const KeyEvent& e : build_chord_keys(kNoChord, snapshot.held_modifiers, snapshot.other_key)) {
    inputs.push_back(to_input(e));
  }
  for (char16_t unit : base::utf8_to_utf16_lossy(utf8)) {
    inputs.push_back(os::KeyInput::unicode_unit(unit, false));
    inputs.push_back(os::KeyInput::unicode_unit(unit, true));
  }
  KeysSent sent;
  sent.total = static_cast<std::uint32_t>(std::min<std::size_t>(inputs.size(), std::numeric_limits<std::uint32_t>::max()));
  sent.taken = send(keyboard, inputs);
  return sent;
}

}  // namespace zuvo::hub::dictation::insertion
