#include "os/app_info/scripted_executable_info.h"

#include <utility>

namespace zuvo::os {

std::optional<VersionBlock> ScriptedExecutableInfo::version_block(const std::string& path) {
  std::lock_guard lock(mu_);
  auto it = blocks_.find(path);
  if (it == blocks_.end()) return std::nullopt;
  return it->second;
}

std::optional<IconBitmaps> ScriptedExecutableInfo::file_icon(const std::string& path, std::uint32_t size) {
  std::lock_guard lock(mu_);
  icon_sizes_.push_back(size);
  auto it = icons_.find(path);
  if (it == icons_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::string>> ScriptedExecutableInfo::running_process_paths() {
  std::lock_guard lock(mu_);
  ++process_list_reads_;
  return processes_;
}

void ScriptedExecutableInfo::set_version_block(const std::string& path, VersionBlock block) {
  std::lock_guard lock(mu_);
  blocks_[path] = std::move(block);
}

void ScriptedExecutableInfo::set_icon(const std::string& path, IconBitmaps icon) {
  std::lock_guard lock(mu_);
  icons_[path] = std::move(icon);
}

void ScriptedExecutableInfo::set_running_processes(std::optional<std::vector<std::string>> paths) {
  std::lock_guard lock(mu_);
  processes_ = std::move(paths);
}

std::size_t ScriptedExecutableInfo::process_list_reads() const {
  std::lock_guard lock(mu_);
  return process_list_reads_;
}

std::vector<std::uint32_t> ScriptedExecutableInfo::icon_sizes_asked() const {
  std::lock_guard lock(mu_);
  return icon_sizes_;
}

}  // namespace zuvo::os
