#include "base/log.h"

#include <map>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

namespace zuvo::base::log {
namespace {

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::trace: return spdlog::level::trace;
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

// Every module logger writes through one distributing sink, so the file can be opened, moved
// and closed under loggers that were handed out earlier.
struct Hub {
  std::mutex mutex;  // guards loggers and level
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sink = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  spdlog::level::level_enum level = spdlog::level::off;  // off until a file is open

  void set_level(spdlog::level::level_enum l) {
    level = l;
    for (auto& [target, logger] : loggers) {
      logger->set_level(l);
      logger->flush_on(l);
    }
  }
};

Hub& hub() {
  // Never destroyed: threads may still log while static objects are torn down.
  static Hub* h = new Hub;
  return *h;
}

}  // namespace

Status init_hub_log(const std::filesystem::path& folder, const HubLogOptions& options) {
  std::shared_ptr<spdlog::sinks::sink> file;
  try {
    std::filesystem::create_directories(folder);
    // spdlog counts the rotated files only.
    const std::size_t rotated = options.files_kept > 0 ? options.files_kept - 1 : 0;
    file = std::make_shared<spdlog::sinks::rotating_file_sink_st>((folder / "hub.log").string(),
                                                                  options.max_file_bytes, rotated);
  } catch (const std::exception& e) {
    return fail("log_open_failed", "cannot open the log in " + folder.string() + ": " + e.what());
  }
  file->set_formatter(std::make_unique<spdlog::pattern_formatter>("[%Y-%m-%dT%H:%M:%S.%eZ][%n][%l] %v",
                                                                  spdlog::pattern_time_type::utc));
  Hub& h = hub();
  std::lock_guard lock(h.mutex);
  h.sink->flush();
  h.sink->set_sinks({file});
  h.set_level(to_spdlog(options.level));
  return ok();
}

void shutdown() {
  Hub& h = hub();
  std::lock_guard lock(h.mutex);
  h.set_level(spdlog::level::off);
  h.sink->flush();
  h.sink->set_sinks({});
}

void flush() { hub().sink->flush(); }

bool Logger::enabled(Level level) const { return impl_->should_log(to_spdlog(level)); }

void Logger::write(Level level, std::string_view message) const { impl_->log(to_spdlog(level), message); }

const std::string& Logger::target() const { return impl_->name(); }

Logger for_module(std::string_view target) {
  Hub& h = hub();
  std::lock_guard lock(h.mutex);
  auto it = h.loggers.find(target);
  if (it == h.loggers.end()) {
    auto logger = std::make_shared<spdlog::logger>(std::string(target), h.sink);
    logger->set_level(h.level);
    logger->flush_on(h.level);
    it = h.loggers.emplace(std::string(target), std::move(logger)).first;
  }
  return Logger(it->second);
}

}  // namespace zuvo::base::log
