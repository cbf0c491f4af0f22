#pragma once
// The stage log "roduroz-backend.log": one plain line per start-up step, job,
// failure and shutdown step, written by every area of the hub. Writing never
// waits for the disk and never fails the caller; a writer thread
// "zuvo-stage-log" owns the file. Every call is thread-safe.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::hub::platform {

inline constexpr std::string_view kStageLogFileName = "roduroz-backend.log";

// Creates `folder` (and parents), opens the file there for appending (never
// truncating) and starts a new writer; an earlier writer finishes its lines
// and ends. On an error nothing changes.
base::Status stage_log_open(const std::filesystem::path& folder);

// Queues one line; dropped while the log is not open.
void stage_log_write(std::string_view stage, std::string_view detail = {},
                     std::optional<std::uint64_t> duration_ms = std::nullopt);

// Waits at most `timeout` until every line queued before the call is written;
// returns at once when the log is not open.
void stage_log_flush(std::chrono::milliseconds timeout);

// The open file's path; none when the log was never opened.
std::optional<std::filesystem::path> stage_log_path();

// One line as written, "\n" included. `seconds_since_1970` below zero or not a
// number reads as 0.000.
std::string format_stage_line(double seconds_since_1970, std::string_view stage,
                              std::string_view detail, std::optional<std::uint64_t> duration_ms);

// Where every line's parts also go while set (the developer stage timeline of
// a developer-channel build with developer access); empty to stop.
using DeveloperStageSink = std::function<void(std::int64_t unix_ms, std::string_view stage,
                                              std::string_view detail,
                                              std::optional<std::uint64_t> duration_ms)>;
void stage_log_set_developer_sink(DeveloperStageSink sink);

}  // namespace zuvo::hub::platform
