#include "desktop/app_rules_windows/known_executable_paths.h"

#include <utility>

namespace zuvo::desktop::app_rules_windows {

void KnownExecutablePaths::note(std::string file_name, std::optional<std::string> path) {
  std::lock_guard lock(mu_);
  paths_.insert_or_assign(std::move(file_name), std::move(path));
}

std::optional<std::optional<std::string>> KnownExecutablePaths::find(std::string_view file_name) const {
  std::lock_guard lock(mu_);
  auto it = paths_.find(file_name);
  if (it == paths_.end()) return std::nullopt;
  return it->second;
}

KnownExecutablePaths& known_executable_paths() {
  static auto* paths = new KnownExecutablePaths;  // never destroyed: read by detached threads
  return *paths;
}

}  // namespace zuvo::desktop::app_rules_windows
