#pragma once
// The mouse pointer: cursor position and synthetic button and wheel input.
// Thread-safe.

#include <cstdint>
#include <span>

#include "base/error.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::os {

struct MouseInput {
  enum class Kind { kLeftDown, kLeftUp, kRightDown, kRightUp, kWheel, kHorizontalWheel };
  Kind kind = Kind::kLeftDown;
  std::int32_t wheel_delta = 0;  // for the wheels; 120 is one notch

  friend bool operator==(const MouseInput&, const MouseInput&) = default;
};

class Pointer {
 public:
  virtual ~Pointer() = default;

  virtual base::Result<Point> cursor_position() = 0;
  // Moves the cursor; it stays on the desktop (clamped to the monitors).
  virtual bool set_cursor_position(Point point) = 0;
  // Sends the inputs as one block at the cursor; answers how many were taken.
  virtual std::uint32_t send_mouse_inputs(std::span<const MouseInput> inputs) = 0;
};

}  // namespace zuvo::os
