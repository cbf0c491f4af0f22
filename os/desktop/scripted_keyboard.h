#pragma once
// The scripted keyboard: synthetic input and the user's keys (script side)
// run through the installed hooks and then reach the application in front,
// which edits its focused field and pastes on Ctrl+V, Ctrl+Shift+V and
// Shift+Insert by reading the clipboard as a real application would.

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "os/desktop/keyboard.h"
#include "os/desktop/pointer.h"
#include "os/desktop/scripted_clipboard.h"
#include "os/desktop/scripted_ui_automation.h"
#include "os/desktop/scripted_windows.h"

namespace zuvo::os {

struct DeliveredKey {
  KeyEdge edge{};
  bool swallowed = false;  // a hook kept it from the application
};

class ScriptedKeyboard final : public Keyboard {
 public:
  ScriptedKeyboard(ScriptedWindows& windows, ScriptedUiAutomation& fields, ScriptedClipboard& clipboard)
      : windows_(windows), fields_(fields), clipboard_(clipboard) {}

  std::uint32_t send_inputs(std::span<const KeyInput> inputs, std::uintptr_t extra_info) override;
  bool is_key_down(std::uint16_t vk) override;
  base::Result<Subscription> install_key_hook(KeyHook hook) override;

  // --- script side: the user at the keyboard
  void press(std::uint16_t vk);
  void release(std::uint16_t vk);
  void tap(std::uint16_t vk);  // press and release
  // While set, install_key_hook is refused ("hook_refused").
  void refuse_hooks(bool refuse);
  // Every edge that passed the hooks, in order.
  std::vector<DeliveredKey> delivered();

 private:
  struct Hook {
    KeyHook callback{};
  };

  // Requires input_order_ held.
  void deliver(const KeyEdge& edge, bool reaches_hooks);
  void apply(const KeyEdge& edge);
  bool down(std::uint16_t vk);

  ScriptedWindows& windows_;
  ScriptedUiAutomation& fields_;
  ScriptedClipboard& clipboard_;

  // Held for a whole block of input and while hooks run, so edges reach every
  // hook in one order; recursive because a hook may send input itself.
  std::recursive_mutex input_order_;
  std::mutex mutex_;  // guards the fields below
  std::vector<std::shared_ptr<Hook>> hooks_;  // newest last
  std::set<std::uint16_t> down_;
  char16_t pending_high_surrogate_ = 0;
  bool refuse_hooks_ = false;
  std::vector<DeliveredKey> delivered_;
};

class ScriptedPointer final : public Pointer {
 public:
  explicit ScriptedPointer(ScriptedWindows& windows) : windows_(windows) {}

  base::Result<Point> cursor_position() override;
  bool set_cursor_position(Point point) override;
  std::uint32_t send_mouse_inputs(std::span<const MouseInput> inputs) override;

  // --- script side
  std::vector<MouseInput> mouse_inputs();

 private:
  ScriptedWindows& windows_;
  std::mutex mutex_;
  Point cursor_{100, 100};
  std::vector<MouseInput> inputs_;
};

}  // namespace zuvo::os
