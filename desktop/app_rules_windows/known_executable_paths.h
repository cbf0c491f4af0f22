#pragma once
// The executables the per-app rules have seen in windows: file name to full path (none when the
// process could not be read). The rules fill it; others only read it. Thread-safe, one lock.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::app_rules_windows {

class KnownExecutablePaths {
 public:
  // Records (or replaces) what is known of `file_name`.
  void note(std::string file_name, std::optional<std::string> path);
  // Outer none: the name was never seen; inner none: seen without a path. Exact name match.
  std::optional<std::optional<std::string>> find(std::string_view file_name) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::optional<std::string>, std::less<>> paths_;
};

// The process-wide map.
KnownExecutablePaths& known_executable_paths();

}  // namespace zuvo::desktop::app_rules_windows
