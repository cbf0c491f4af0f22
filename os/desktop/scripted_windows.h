#pragma once
// The scripted windows and foreground: state that tests and the headless hub
// set through the script methods, answered through the Windows and Foreground
// interfaces. One lock guards it; callbacks run after the lock is released.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/desktop/foreground.h"
#include "os/desktop/listeners.h"
#include "os/desktop/windows.h"

namespace zuvo::os {

struct ScriptedProcess {
  ProcessId id = 0;
  std::optional<std::string> image_path{};  // none: the process cannot be opened
  std::optional<std::string> display_name{};
  std::uint32_t integrity = kMediumIntegrity;
  bool token_denied = false;  // its token cannot be read (a protected process)
};

class ScriptedWindows final : public Windows, public Foreground {
 public:
  ScriptedWindows();

  // --- Windows
  std::vector<WindowId> top_level_windows() override;
  std::optional<WindowInfo> window_info(WindowId window) override;
  std::optional<std::string> process_image_path(ProcessId process) override;
  std::optional<std::string> executable_display_name(const std::string& path) override;
  base::Result<std::uint32_t> process_integrity(ProcessId process) override;
  ProcessId own_process_id() override;
  std::uint32_t own_integrity() override;
  bool restore_window(WindowId window) override;
  bool bring_to_top(WindowId window) override;
  std::vector<Monitor> monitors() override;
  std::optional<Monitor> monitor_from_point(Point point) override;

  // --- Foreground
  WindowId foreground_window() override;
  std::optional<ForegroundApp> foreground_app() override;
  bool set_foreground_window(WindowId window) override;
  bool secure_desktop() override;
  Subscription on_foreground_change(std::function<void(const WindowId&)> callback) override;

  // --- script side
  void add_process(ScriptedProcess process);
  // Adds a window at the front of the Z order (not activated); its id field is
  // ignored and the new id returned.
  WindowId add_window(WindowInfo info);
  // Replaces a window's fields (keeping its id and Z position); false when gone.
  bool update_window(const WindowInfo& info);
  // Closes a window; the foreground becomes none when it was in front.
  void close_window(WindowId window);
  // Brings a window to the front as the user would (never refused).
  void activate(WindowId window);
  void set_secure_desktop(bool showing);
  // While set, set_foreground_window is refused, as Windows refuses a
  // background process that did not receive the last input.
  void set_foreground_lock(bool locked);
  void set_own_process(ProcessId id, std::uint32_t integrity);
  void set_monitors(std::vector<Monitor> monitors);

 private:
  // Requires mutex_ held.
  WindowInfo* find(WindowId window);
  void raise(WindowId window);
  void change_foreground(std::unique_lock<std::mutex>& lock, WindowId window);

  std::mutex mutex_;
  std::vector<WindowInfo> windows_;  // front to back
  std::map<ProcessId, ScriptedProcess> processes_;
  std::map<std::string, std::optional<std::string>> display_names_;
  WindowId next_id_ = 0x10000;
  WindowId foreground_ = kNoWindow;
  bool secure_desktop_ = false;
  bool foreground_lock_ = false;
  ProcessId own_pid_ = 1000;
  std::uint32_t own_integrity_ = kMediumIntegrity;
  std::vector<Monitor> monitors_;
  detail::Listeners<WindowId> foreground_listeners_;
};

}  // namespace zuvo::os
