#pragma once
// The application in front: the window that receives typed keys, its process
// and whether the hub may drive it. Thread-safe; change callbacks run on the
// thread that caused the change, never under the facility's lock.

#include <functional>
#include <optional>
#include <string>

#include "os/desktop/desktop_types.h"
#include "os/desktop/subscription.h"

namespace zuvo::os {

struct ForegroundApp {
  WindowId window = kNoWindow;
  ProcessId process_id = 0;                 // 0 when the window has no readable owner
  std::optional<std::string> image_path{};    // none when the process cannot be opened
  std::optional<std::string> image_name{};    // the part after the last backslash
  std::string title{};
  // The process runs above the hub's integrity, or cannot be inspected while
  // the hub runs below high integrity: keys the hub sends would be dropped.
  bool elevated = false;
};

class Foreground {
 public:
  virtual ~Foreground() = default;

  virtual WindowId foreground_window() = 0;
  // None when no window is in front.
  virtual std::optional<ForegroundApp> foreground_app() = 0;
  // Asks for a window to come to the front; false when refused (the system's
  // foreground lock) or the window is gone.
  virtual bool set_foreground_window(WindowId window) = 0;
  // The lock screen or a permission prompt owns the input desktop.
  virtual bool secure_desktop() = 0;
  // Called with the new foreground window after every change.
  virtual Subscription on_foreground_change(std::function<void(const WindowId&)> callback) = 0;
};

}  // namespace zuvo::os
