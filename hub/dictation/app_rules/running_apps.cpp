#include "hub/dictation/app_rules/running_apps.h"

#include <algorithm>
#include <set>

#include "desktop/app_rules_windows/app_identity.h"

namespace zuvo::hub::dictation::app_rules {

std::optional<RunningApp> process_app_key(os::Windows& windows, os::ProcessId process) {
  auto path = windows.process_image_path(process);
  if (!path) return std::nullopt;
  auto key = desktop::app_rules_windows::app_key_from_path(*path);
  if (!key) return std::nullopt;
  return RunningApp{std::move(*key), std::move(*path)};
}

std::vector<RunningApp> running_apps(os::Windows& windows) {
  const auto own = windows.own_process_id();
  std::vector<os::ProcessId> processes;
  std::set<os::ProcessId> seen;
  for (auto window : windows.top_level_windows()) {
    auto info = windows.window_info(window);
    if (!info || !info->visible || info->title.empty()) continue;
    if (info->process_id == own || !seen.insert(info->process_id).second) continue;
    processes.push_back(info->process_id);
  }
  std::vector<RunningApp> apps;
  for (auto process : processes) {
    if (auto app = process_app_key(windows, process)) apps.push_back(std::move(*app));
  }
  std::ranges::sort(apps, [](const RunningApp& a, const RunningApp& b) {
    return a.key != b.key ? a.key < b.key : a.path < b.path;
  });
  auto dup = std::ranges::unique(apps, {}, &RunningApp::key);
  apps.erase(dup.begin(), dup.end());
  return apps;
}

std::optional<std::string> foreground_app_path(os::Foreground& foreground, os::Windows& windows) {
  auto app = foreground.foreground_app();
  if (!app || app->process_id == 0 || app->process_id == windows.own_process_id()) return std::nullopt;
  return app->image_path;
}

}  // namespace zuvo::hub::dictation::app_rules
