#pragma once
// Which program owns a window, and running a command elevated. Stateless;
// any thread.

#include <optional>
#include <string>
#include <string_view>

#include "os/desktop/elevated_commands.h"
#include "os/desktop/windows.h"

namespace zuvo::hub::dictation::insertion {

// The application an insertion goes to.
struct PasteTarget {
  std::optional<std::string> image_name{};  // the last path component, e.g. "WindowsTerminal.exe"
  std::optional<std::string> image_path{};
  os::WindowId window = os::kNoWindow;

  friend bool operator==(const PasteTarget&, const PasteTarget&) = default;
};

// The process's executable path; none when it cannot be opened or is empty.
std::optional<std::string> process_image_path(os::Windows& windows, os::ProcessId process);

// None for no window; a window whose process cannot be told or opened still
// gives a target, with no name and no path.
std::optional<PasteTarget> foreground_window_process_path(os::Windows& windows, os::WindowId window);

// The part after the last backslash; none when empty.
std::optional<std::string> image_name_of(std::string_view path);

// Runs "cmd.exe" with `parameters` elevated, waiting at most 180 s. True
// exactly when it ran and exited with 0; blocks, so never call it on a thread
// that serves a user interface.
bool run_elevated_command(os::ElevatedCommands& commands, std::string_view parameters);

}  // namespace zuvo::hub::dictation::insertion
