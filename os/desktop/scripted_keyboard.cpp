#include "os/desktop/scripted_keyboard.h"

#include <algorithm>
#include <limits>

namespace zuvo::os {
namespace {

// The key state keeps sides apart; a generic code counts as its left side.
std::uint16_t sided(std::uint16_t code) {
  switch (code) {
    case vk::kShift: return vk::kLShift;
    case vk::kControl: return vk::kLControl;
    case vk::kMenu: return vk::kLMenu;
    default: return code;
  }
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool ScriptedKeyboard::down(std::uint16_t code) {
  switch (code) {
    case vk::kShift: return down_.contains(vk::kLShift) || down_.contains(vk::kRShift);
    case vk::kControl: return down_.contains(vk::kLControl) || down_.contains(vk::kRControl);
    case vk::kMenu: return down_.contains(vk::kLMenu) || down_.contains(vk::kRMenu);
    default: return down_.contains(code);
  }
}

std::uint32_t ScriptedKeyboard::send_inputs(std::span<const KeyInput> inputs, std::uintptr_t extra_info) {
  if (inputs.empty()) return 0;
  // Input to an elevated window or the secure desktop is dropped by the system.
  if (windows_.secure_desktop()) return 0;
  if (auto app = windows_.foreground_app(); app && app->elevated) return 0;
  std::lock_guard order(input_order_);
  for (const KeyInput& input : inputs) {
    deliver(KeyEdge{.vk = input.unicode ? vk::kPacket : input.vk,
                    .unit = input.unicode ? input.unit : char16_t{0},
                    .down = !input.up,
                    .extended = input.extended,
                    .injected = true,
                    .extra_info = extra_info},
            true);
  }
  return static_cast<std::uint32_t>(std::min<std::size_t>(inputs.size(), std::numeric_limits<std::uint32_t>::max()));
}

void ScriptedKeyboard::deliver(const KeyEdge& edge, bool reaches_hooks) {
  bool swallowed = false;
  if (reaches_hooks) {
    std::vector<std::shared_ptr<Hook>> hooks;
    {
      std::lock_guard lock(mutex_);
      hooks.assign(hooks_.rbegin(), hooks_.rend());
    }
    for (const auto& hook : hooks) {
      if (hook->callback(edge)) {
        swallowed = true;
        break;
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    delivered_.push_back({edge, swallowed});
    if (swallowed) return;
    if (edge.vk != vk::kPacket) {
      if (edge.down) {
        down_.insert(sided(edge.vk));
      } else {
        down_.erase(sided(edge.vk));
      }
    }
  }
  if (edge.down) apply(edge);
}

// What the application in front does with a key that reached it.
void ScriptedKeyboard::apply(const KeyEdge& edge) {
  using Kind = FieldEdit::Kind;
  if (edge.vk == vk::kPacket) {
    std::u16string text;
    {
      std::lock_guard lock(mutex_);
      if (is_high_surrogate(edge.unit)) {
        pending_high_surrogate_ = edge.unit;
        return;
      }
      if (is_low_surrogate(edge.unit) && pending_high_surrogate_ != 0) text += pending_high_surrogate_;
      pending_high_surrogate_ = 0;
    }
    text += edge.unit;
    fields_.apply_to_focus({Kind::kInsert, text});
    return;
  }
  bool ctrl = false, shift = false, alt = false;
  {
    std::lock_guard lock(mutex_);
    ctrl = down(vk::kControl);
    shift = down(vk::kShift);
    alt = down(vk::kMenu);
  }
  if (alt) return;
  const bool paste = (edge.vk == vk::kV && ctrl) || (edge.vk == vk::kInsert && shift && !ctrl);
  if (paste) {
    if (auto text = clipboard_.read_text_as_app()) fields_.apply_to_focus({Kind::kInsert, *text});
    return;
  }
  if (ctrl) {
    if (edge.vk == vk::kA) fields_.apply_to_focus({Kind::kSelectAll, {}});
    return;
  }
  switch (edge.vk) {
    case vk::kBack: fields_.apply_to_focus({Kind::kBackspace, {}}); return;
    case vk::kDelete: fields_.apply_to_focus({Kind::kDelete, {}}); return;
    case vk::kLeft: fields_.apply_to_focus({Kind::kLeft, {}}); return;
    case vk::kRight: fields_.apply_to_focus({Kind::kRight, {}}); return;
    case vk::kHome: fields_.apply_to_focus({Kind::kHome, {}}); return;
    case vk::kEnd: fields_.apply_to_focus({Kind::kEnd, {}}); return;
    case vk::kReturn: fields_.apply_to_focus({Kind::kReturn, {}}); return;
    case vk::kSpace: fields_.apply_to_focus({Kind::kInsert, u" "}); return;
    default: break;
  }
  // Letters and digits as a US layout types them.
  if (edge.vk >= 'A' && edge.vk <= 'Z') {
    const char16_t letter = shift ? char16_t(edge.vk) : char16_t(edge.vk - 'A' + 'a');
    fields_.apply_to_focus({Kind::kInsert, std::u16string(1, letter)});
  } else if (edge.vk >= '0' && edge.vk <= '9' && !shift) {
    fields_.apply_to_focus({Kind::kInsert, std::u16string(1, char16_t(edge.vk))});
  }
}

bool ScriptedKeyboard::is_key_down(std::uint16_t code) {
  std::lock_guard lock(mutex_);
  return down(code);
}

base::Result<Subscription> ScriptedKeyboard::install_key_hook(KeyHook hook) {
  auto entry = std::make_shared<Hook>(Hook{std::move(hook)});
  {
    std::lock_guard lock(mutex_);
    if (refuse_hooks_) return base::fail("hook_refused", "the keyboard hook could not be installed");
    hooks_.push_back(entry);
  }
  return Subscription([this, entry] {
    // Taking the input order waits out a hook call running on another thread.
    std::lock_guard order(input_order_);
    std::lock_guard lock(mutex_);
    std::erase(hooks_, entry);
  });
}

void ScriptedKeyboard::press(std::uint16_t code) {
  // Keys typed into an elevated window or on the secure desktop never reach a
  // normal process's hook.
  const auto app = windows_.foreground_app();
  const bool hooks_see = !windows_.secure_desktop() && !(app && app->elevated);
  std::lock_guard order(input_order_);
  deliver(KeyEdge{.vk = code, .down = true}, hooks_see);
}

void ScriptedKeyboard::release(std::uint16_t code) {
  const auto app = windows_.foreground_app();
  const bool hooks_see = !windows_.secure_desktop() && !(app && app->elevated);
  std::lock_guard order(input_order_);
  deliver(KeyEdge{.vk = code, .down = false}, hooks_see);
}

void ScriptedKeyboard::tap(std::uint16_t code) {
  press(code);
  release(code);
}

void ScriptedKeyboard::refuse_hooks(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_hooks_ = refuse;
}

std::vector<DeliveredKey> ScriptedKeyboard::delivered() {
  std::lock_guard lock(mutex_);
  return delivered_;
}

base::Result<Point> ScriptedPointer::cursor_position() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

bool ScriptedPointer::set_cursor_position(Point point) {
  const auto monitors = windows_.monitors();
  if (monitors.empty()) return false;
  double left = monitors[0].bounds.x, top = monitors[0].bounds.y;
  double right = left + monitors[0].bounds.width, bottom = top + monitors[0].bounds.height;
  for (const auto& m : monitors) {
    left = std::min(left, m.bounds.x);
    top = std::min(top, m.bounds.y);
    right = std::max(right, m.bounds.x + m.bounds.width);
    bottom = std::max(bottom, m.bounds.y + m.bounds.height);
  }
  std::lock_guard lock(mutex_);
  cursor_.x = static_cast<std::int32_t>(std::clamp<double>(point.x, left, right - 1));
  cursor_.y = static_cast<std::int32_t>(std::clamp<double>(point.y, top, bottom - 1));
  return true;
}

std::uint32_t ScriptedPointer::send_mouse_inputs(std::span<const MouseInput> inputs) {
  if (windows_.secure_desktop()) return 0;
  std::lock_guard lock(mutex_);
  inputs_.insert(inputs_.end(), inputs.begin(), inputs.end());
  return static_cast<std::uint32_t>(inputs.size());
}

std::vector<MouseInput> ScriptedPointer::mouse_inputs() {
  std::lock_guard lock(mutex_);
  return inputs_;
}

}  // namespace zuvo::os
