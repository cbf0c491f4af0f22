#pragma once
// The retry back-off of one model download: doubling waits while the download makes no progress,
// reset whenever more has been stored since the last failure. Not thread-safe: one per download.

#include <cstdint>

namespace zuvo::core::take_runtime {

struct DownloadBackoff {
  std::uint64_t progress_mark = 0;
  std::uint32_t failures = 0;
};

struct DownloadRetry {
  bool allowed = false;
  std::uint64_t delay_ms = 0;
  friend bool operator==(const DownloadRetry&, const DownloadRetry&) = default;
};

// After a failure with `progress` bytes stored so far: waits of 1, 2, 4, 8, 16 then 30 seconds;
// the sixth failure in a row without progress is not retried.
DownloadRetry download_retry(DownloadBackoff& backoff, std::uint64_t progress);

}  // namespace zuvo::core::take_runtime
