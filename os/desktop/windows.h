#pragma once
// Top-level windows, the processes that own them and the monitors they sit on.
// Every call is thread-safe and answers a snapshot; a window or process may be
// gone by the next call, which then answers none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::os {

// Mandatory integrity levels (the RID of a token's integrity label).
inline constexpr std::uint32_t kLowIntegrity = 0x1000;
inline constexpr std::uint32_t kMediumIntegrity = 0x2000;
inline constexpr std::uint32_t kHighIntegrity = 0x3000;

struct WindowInfo {
  WindowId id = kNoWindow;
  std::string title{};
  std::string class_name{};
  ProcessId process_id = 0;
  WindowId owner = kNoWindow;  // owned popups and dialogs have one
  bool visible = true;
  bool minimized = false;
  bool tool_window = false;  // extended style WS_EX_TOOLWINDOW
  bool cloaked = false;      // hidden by the window manager (other virtual desktop, suspended app)
  Rect rect{};
};

struct Monitor {
  Rect bounds{};
  Rect work_area{};       // without the taskbar
  std::uint32_t dpi = 96;
  bool primary = false;
};

class Windows {
 public:
  virtual ~Windows() = default;

  // Top-level windows front to back (the Z order), hidden ones included.
  virtual std::vector<WindowId> top_level_windows() = 0;
  virtual std::optional<WindowInfo> window_info(WindowId window) = 0;

  // The full executable path of a process; none when it cannot be opened.
  virtual std::optional<std::string> process_image_path(ProcessId process) = 0;
  // The product name in an executable's version resources, none without one.
  virtual std::optional<std::string> executable_display_name(const std::string& path) = 0;
  // A process's integrity level; "access_denied" when its token cannot be
  // read, "not_found" for no such process.
  virtual base::Result<std::uint32_t> process_integrity(ProcessId process) = 0;
  virtual ProcessId own_process_id() = 0;
  virtual std::uint32_t own_integrity() = 0;

  // Un-minimises a window (show command "restore"); false when it is gone.
  virtual bool restore_window(WindowId window) = 0;
  // Puts a window at the top of the Z order without activating it.
  virtual bool bring_to_top(WindowId window) = 0;

  virtual std::vector<Monitor> monitors() = 0;
  // The monitor that contains the point, else the nearest one; none without monitors.
  virtual std::optional<Monitor> monitor_from_point(Point point) = 0;
};

}  // namespace zuvo::os
