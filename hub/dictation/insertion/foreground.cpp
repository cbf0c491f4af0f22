#include "hub/dictation/insertion/foreground.h"

#include <chrono>

namespace zuvo::hub::dictation::insertion {

std::optional<std::string> process_image_path(os::Windows& windows, os::ProcessId process) {
  auto path = windows.process_image_path(process);
  if (!path || path->empty()) return std::nullopt;
  return path;
}

std::optional<std::string> image_name_of(std::string_view path) {
  const auto slash = path.rfind('\\');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::optional<PasteTarget> foreground_window_process_path(os::Windows& windows, os::WindowId window) {
  if (window == os::kNoWindow) return std::nullopt;
  PasteTarget target{.window = window};
  const auto info = windows.window_info(window);
  const os::ProcessId process = info ? info->process_id : 0;
  if (process == 0) return target;
  target.image_path = process_image_path(windows, process);
  if (target.image_path) target.image_name = image_name_of(*target.image_path);
  return target;
}

bool run_elevated_command(os::ElevatedCommands& commands, std::string_view parameters) {
  const auto code = commands.run_elevated("cmd.exe", parameters, std::chrono::milliseconds(180'000));
  return code && *code == 0;
}

}  // namespace zuvo::hub::dictation::insertion
