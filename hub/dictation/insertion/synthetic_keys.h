#pragma once
// Synthetic keys and the keyboard snapshot. Every key carries the process's
// injected-input marker so that the hub's own keyboard hook can tell it from
// the user's. Stateless; any thread.

#include <cstdint>
#include <span>
#include <string_view>

#include "os/desktop/keyboard.h"

namespace zuvo::hub::dictation::insertion {

// Put in the extra information of every synthetic key; the keyboard hook
// compares against it.
inline constexpr std::uintptr_t kInjectedInputMarker = 0x5A55564F;

// One keystroke in the engine's compact form.
struct KeyEvent {
  std::uint16_t vk = 0;
  bool up = false;
  bool extended = false;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Held modifier bits.
namespace held {
inline constexpr std::uint8_t kLShift = 1 << 0;
inline constexpr std::uint8_t kRShift = 1 << 1;
inline constexpr std::uint8_t kLCtrl = 1 << 2;
inline constexpr std::uint8_t kRCtrl = 1 << 3;
inline constexpr std::uint8_t kLAlt = 1 << 4;
inline constexpr std::uint8_t kRAlt = 1 << 5;
inline constexpr std::uint8_t kLWin = 1 << 6;
inline constexpr std::uint8_t kRWin = 1 << 7;
}  // namespace held

struct KeyboardSnapshot {
  std::uint8_t held_modifiers = 0;
  bool other_key = false;  // a key other than modifiers and lock keys is down

  friend bool operator==(const KeyboardSnapshot&, const KeyboardSnapshot&) = default;
};

KeyboardSnapshot keyboard_snapshot(os::Keyboard& keyboard);

// Sends the events in one block; answers how many were taken (0 for none).
std::uint32_t send_key_inputs(os::Keyboard& keyboard, std::span<const KeyEvent> events);

struct KeysSent {
  std::uint32_t taken = 0;
  std::uint32_t total = 0;

  friend bool operator==(const KeysSent&, const KeysSent&) = default;
};

// Releases what the user holds, then types the text as Unicode key pairs
// (two pairs for a character outside the basic plane), all in one block.
KeysSent type_text(os::Keyboard& keyboard, std::string_view utf8);

}  // namespace zuvo::hub::dictation::insertion
