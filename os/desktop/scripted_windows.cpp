#include "os/desktop/scripted_windows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuvo::os {

ScriptedWindows::ScriptedWindows() {
  monitors_.push_back(Monitor{.bounds = {0, 0, 1920, 1080},
                              .work_area = {0, 0, 1920, 1040},
                              .dpi = 96,
                              .primary = true});
}

WindowInfo* ScriptedWindows::find(WindowId window) {
  auto it = std::ranges::find(windows_, window, &WindowInfo::id);
  return it == windows_.end() ? nullptr : &*it;
}

void ScriptedWindows::raise(WindowId window) {
  auto it = std::ranges::find(windows_, window, &WindowInfo::id);
  if (it != windows_.end()) std::rotate(windows_.begin(), it, it + 1);
}

void ScriptedWindows::change_foreground(std::unique_lock<std::mutex>& lock, WindowId window) {
  const bool changed = foreground_ != window;
  foreground_ = window;
  if (window != kNoWindow) raise(window);
  lock.unlock();
  if (changed) foreground_listeners_.notify(window);
}

std::vector<WindowId> ScriptedWindows::top_level_windows() {
  std::lock_guard lock(mutex_);
  std::vector<WindowId> ids;
  ids.reserve(windows_.size());
  for (const auto& w : windows_) ids.push_back(w.id);
  return ids;
}

std::optional<WindowInfo> ScriptedWindows::window_info(WindowId window) {
  std::lock_guard lock(mutex_);
  if (auto* w = find(window)) return *w;
  return std::nullopt;
}

std::optional<std::string> ScriptedWindows::process_image_path(ProcessId process) {
  std::lock_guard lock(mutex_);
  auto it = processes_.find(process);
  if (it == processes_.end()) return std::nullopt;
  return it->second.image_path;
}

std::optional<std::string> ScriptedWindows::executable_display_name(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, process] : processes_) {
    if (process.image_path == path) return process.display_name;
  }
  return std::nullopt;
}

base::Result<std::uint32_t> ScriptedWindows::process_integrity(ProcessId process) {
  std::lock_guard lock(mutex_);
  auto it = processes_.find(process);
  if (it == processes_.end()) return base::fail("not_found", "no such process");
  if (it->second.token_denied || !it->second.image_path) {
    return base::fail("access_denied", "the process token cannot be read");
  }
  return it->second.integrity;
}

ProcessId ScriptedWindows::own_process_id() {
  std::lock_guard lock(mutex_);
  return own_pid_;
}

std::uint32_t ScriptedWindows::own_integrity() {
  std::lock_guard lock(mutex_);
  return own_integrity_;
}

bool ScriptedWindows::restore_window(WindowId window) {
  std::lock_guard lock(mutex_);
  auto* w = find(window);
  if (!w) return false;
  w->minimized = false;
  w->visible = true;
  return true;
}

bool ScriptedWindows::bring_to_top(WindowId window) {
  std::lock_guard lock(mutex_);
  if (!find(window)) return false;
  raise(window);
  return true;
}

std::vector<Monitor> ScriptedWindows::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

std::optional<Monitor> ScriptedWindows::monitor_from_point(Point point) {
  std::lock_guard lock(mutex_);
  const Monitor* best = nullptr;
  double best_distance = std::numeric_limits<double>::infinity();
  for (const auto& m : monitors_) {
    const double dx = std::max({m.bounds.x - point.x, 0.0, point.x - (m.bounds.x + m.bounds.width - 1)});
    const double dy = std::max({m.bounds.y - point.y, 0.0, point.y - (m.bounds.y + m.bounds.height - 1)});
    const double distance = std::hypot(dx, dy);
    if (distance < best_distance) best = &m, best_distance = distance;
  }
  if (!best) return std::nullopt;
  return *best;
}

WindowId ScriptedWindows::foreground_window() {
  std::lock_guard lock(mutex_);
  return foreground_;
}

std::optional<ForegroundApp> ScriptedWindows::foreground_app() {
  std::lock_guard lock(mutex_);
  const auto* w = find(foreground_);
  if (!w) return std::nullopt;
  ForegroundApp app{.window = w->id, .process_id = w->process_id, .title = w->title};
  auto it = processes_.find(w->process_id);
  if (w->process_id == 0 || it == processes_.end()) return app;
  const ScriptedProcess& process = it->second;
  app.image_path = process.image_path;
  if (app.image_path) {
    const auto slash = app.image_path->rfind('\\');
    std::string name = slash == std::string::npos ? *app.image_path : app.image_path->substr(slash + 1);
    if (!name.empty()) app.image_name = std::move(name);
  }
  const bool readable = process.image_path && !process.token_denied;
  app.elevated = readable ? process.integrity > own_integrity_ : own_integrity_ < kHighIntegrity;
  return app;
}

bool ScriptedWindows::set_foreground_window(WindowId window) {
  std::unique_lock lock(mutex_);
  if (foreground_lock_ || secure_desktop_ || !find(window)) return false;
  change_foreground(lock, window);
  return true;
}

bool ScriptedWindows::secure_desktop() {
  std::lock_guard lock(mutex_);
  return secure_desktop_;
}

Subscription ScriptedWindows::on_foreground_change(std::function<void(const WindowId&)> callback) {
  return foreground_listeners_.add(std::move(callback));
}

void ScriptedWindows::add_process(ScriptedProcess process) {
  std::lock_guard lock(mutex_);
  processes_[process.id] = std::move(process);
}

WindowId ScriptedWindows::add_window(WindowInfo info) {
  std::lock_guard lock(mutex_);
  info.id = next_id_++;
  windows_.insert(windows_.begin(), std::move(info));
  return windows_.front().id;
}

bool ScriptedWindows::update_window(const WindowInfo& info) {
  std::lock_guard lock(mutex_);
  auto* w = find(info.id);
  if (!w) return false;
  *w = info;
  return true;
}

void ScriptedWindows::close_window(WindowId window) {
  std::unique_lock lock(mutex_);
  std::erase_if(windows_, [&](const WindowInfo& w) { return w.id == window; });
  if (foreground_ == window) change_foreground(lock, kNoWindow);
}

void ScriptedWindows::activate(WindowId window) {
  std::unique_lock lock(mutex_);
  if (auto* w = find(window)) {
    w->minimized = false;
    change_foreground(lock, window);
  }
}

void ScriptedWindows::set_secure_desktop(bool showing) {
  std::lock_guard lock(mutex_);
  secure_desktop_ = showing;
}

void ScriptedWindows::set_foreground_lock(bool locked) {
  std::lock_guard lock(mutex_);
  foreground_lock_ = locked;
}

void ScriptedWindows::set_own_process(ProcessId id, std::uint32_t integrity) {
  std::lock_guard lock(mutex_);
  own_pid_ = id;
  own_integrity_ = integrity;
}

void ScriptedWindows::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

}  // namespace zuvo::os
