#pragma once
// The shortcut key state the keyboard hook feeds: which keys are held, which
// bindings are engaged, and which key presses were swallowed (so that their
// repeats and releases are swallowed too). A binding engages when its main key
// goes down (not as a repeat) while each modifier family it names is held on
// the required side; it gives a press edge then and a release edge when its
// main key comes up. Keys the hub injected itself are ignored.
// Thread-safe: one lock, held for one event.

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "os/desktop/keyboard.h"

namespace zuvo::hub::dictation::input_threads {

// A shortcut: its main virtual key and the sides of its modifier families,
// two bits each (bits 0-1 Control, 2-3 Alt, 4-5 Shift, 6-7 Windows): 0 not
// part of it, 1 either side, 2 left, 3 right.
struct KeyBinding {
  std::uint32_t vk = 0;
  std::uint16_t sides = 0;
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

// One edge of the binding at `index` in the binding list.
struct ShortcutEdge {
  std::uint32_t index = 0;
  bool down = false;
  friend bool operator==(const ShortcutEdge&, const ShortcutEdge&) = default;
};

struct KeyDecision {
  bool swallow = false;
  std::vector<ShortcutEdge> edges{};
};

// The eight side-specific modifiers the hook re-seeds after an install.
inline constexpr std::uint16_t kSideModifiers[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x5B, 0x5C};

class ShortcutKeys {
 public:
  explicit ShortcutKeys(std::vector<KeyBinding> bindings = {});

  void set_bindings(std::vector<KeyBinding> bindings);
  // One key edge as the hook saw it; `by_hub` when it carries the hub's marker.
  KeyDecision decide(const os::KeyEdge& edge, bool by_hub);
  // Whether any binding is engaged.
  bool engaged();
  // resync_held_keys: forgets the held keys, then marks each side modifier
  // that `is_down` reports.
  void resync_held_keys(const std::function<bool(std::uint16_t)>& is_down);
  // Releases every held key; answers the indexes of the bindings that were
  // engaged (their release edges are the caller's to send).
  std::vector<std::uint32_t> release_all();

 private:
  bool modifiers_match(std::uint16_t sides);

  std::mutex mu_;  // guards everything below
  std::vector<KeyBinding> bindings_;
  std::vector<bool> engaged_;
  std::set<std::uint16_t> held_;
  std::set<std::uint16_t> held_other_;
  std::set<std::uint16_t> swallowed_;
  std::uint16_t last_pressed_ = 0;
};

// The side-specific key of an edge: Shift, Control and Alt by the extended flag.
std::uint16_t side_specific(std::uint16_t vk, bool extended);

}  // namespace zuvo::hub::dictation::input_threads
