#pragma once
// Keyboard input: synthetic key input, the key state, and key edges as a
// low-level keyboard hook sees them (the user's keys and injected ones).
// Thread-safe.

#include <cstdint>
#include <functional>
#include <span>

#include "base/error.h"
#include "os/desktop/subscription.h"

namespace zuvo::os {

// Virtual-key codes the callers name.
namespace vk {
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kA = 0x41;
inline constexpr std::uint16_t kV = 0x56;
inline constexpr std::uint16_t kLWin = 0x5B;
inline constexpr std::uint16_t kRWin = 0x5C;
inline constexpr std::uint16_t kLShift = 0xA0;
inline constexpr std::uint16_t kRShift = 0xA1;
inline constexpr std::uint16_t kLControl = 0xA2;
inline constexpr std::uint16_t kRControl = 0xA3;
inline constexpr std::uint16_t kLMenu = 0xA4;
inline constexpr std::uint16_t kRMenu = 0xA5;
inline constexpr std::uint16_t kPacket = 0xE7;  // what a hook sees for a Unicode input
}  // namespace vk

// One synthetic keystroke. A Unicode input carries one UTF-16 unit in `unit`
// (a character outside the basic plane takes two inputs).
struct KeyInput {
  std::uint16_t vk = 0;
  bool up = false;
  bool extended = false;
  bool unicode = false;
  char16_t unit = 0;

  static KeyInput down(std::uint16_t code, bool extended = false) { return {code, false, extended, false, 0}; }
  static KeyInput release(std::uint16_t code, bool extended = false) { return {code, true, extended, false, 0}; }
  static KeyInput unicode_unit(char16_t u, bool up) { return {0, up, false, true, u}; }
};

// A key going down or up, as a low-level keyboard hook receives it.
struct KeyEdge {
  std::uint16_t vk = 0;       // vk::kPacket for a Unicode input
  char16_t unit = 0;          // the UTF-16 unit of a Unicode input
  bool down = false;
  bool extended = false;
  bool injected = false;      // came from synthetic input, not the keyboard
  std::uintptr_t extra_info = 0;  // the sender's marker; 0 for the keyboard

  friend bool operator==(const KeyEdge&, const KeyEdge&) = default;
};

// Answers true to swallow the key: later hooks and the application in front
// never see it and the key state does not change.
using KeyHook = std::function<bool(const KeyEdge&)>;

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Sends the inputs as one block that no other input interleaves with, each
  // carrying extra_info. Answers how many were taken: all of them, or 0 when
  // input to the window in front is blocked (an elevated window, the secure
  // desktop).
  virtual std::uint32_t send_inputs(std::span<const KeyInput> inputs, std::uintptr_t extra_info) = 0;
  // Whether the key is down now; the generic Shift, Ctrl and Alt codes are down
  // while either side is.
  virtual bool is_key_down(std::uint16_t vk) = 0;
  // Installs a hook that sees every edge in order, newest hook first. The
  // hook runs on the thread that produced the edge, which waits for it; a hook
  // must not wait on another thread that sends input. After the subscription
  // is reset the hook is not running and is not called again.
  virtual base::Result<Subscription> install_key_hook(KeyHook hook) = 0;
};

}  // namespace zuvo::os
