#pragma once
// The hub's rotating log: one file target "hub.log" in a folder, lines of the form
// "[2024-05-01T12:00:00.123Z][zuvo_hub_lib::shell][info] message". Module loggers carry their
// target in every line. Loggers may be taken before the file is opened; their lines are dropped
// until init_hub_log and after shutdown. Everything here is thread-safe. Never log a secret.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "base/error.h"

namespace spdlog {
class logger;
}

namespace zuvo::base::log {

enum class Level { trace, debug, info, warn, error };

struct HubLogOptions {
  std::size_t max_file_bytes = 2'000'000;  // a file is rotated before it would grow past this
  std::size_t files_kept = 3;              // the current file and the most recent rotated ones
  Level level = Level::info;
};

// Opens (creating the folder when needed) "hub.log" in `folder`; rotated files are "hub.1.log"
// (newest) and up. A second call moves the log to the new folder. Fails with "log_open_failed".
Status init_hub_log(const std::filesystem::path& folder, const HubLogOptions& options = {});

// Flushes and closes the file.
void shutdown();
void flush();

class Logger {
 public:
  template <class... Args>
  void log(Level level, fmt::format_string<Args...> format, Args&&... args) const {
    if (enabled(level)) write(level, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  void debug(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::debug, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::info, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void warn(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::warn, format, std::forward<Args>(args)...);
  }
  template <class... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::error, format, std::forward<Args>(args)...);
  }

  bool enabled(Level level) const;
  void write(Level level, std::string_view message) const;
  const std::string& target() const;

 private:
  friend Logger for_module(std::string_view target);
  explicit Logger(std::shared_ptr<spdlog::logger> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<spdlog::logger> impl_;
};

// The logger of a module target such as "zuvo_hub_lib::shell"; the same target gives the same logger.
Logger for_module(std::string_view target);

}  // namespace zuvo::base::log
