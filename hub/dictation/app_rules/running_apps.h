#pragma once
// The applications in front of the user, named by app key, from the desktop's window and process
// queries. Thread-safe as the desktop interfaces are.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/desktop/foreground.h"
#include "os/desktop/windows.h"

namespace zuvo::hub::dictation::app_rules {

struct RunningApp {
  std::string key;
  std::string path;
  friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

// The process's (app key, image path); none when it cannot be read or the path gives no key.
std::optional<RunningApp> process_app_key(os::Windows& windows, os::ProcessId process);

// Processes of visible, titled top-level windows other than the hub's own, one entry per key
// (the first by path), in key order.
std::vector<RunningApp> running_apps(os::Windows& windows);

// The image path of the foreground window's process, or none (no window in front, the hub's
// own window, or a process that cannot be opened).
std::optional<std::string> foreground_app_path(os::Foreground& foreground, os::Windows& windows);

}  // namespace zuvo::hub::dictation::app_rules
