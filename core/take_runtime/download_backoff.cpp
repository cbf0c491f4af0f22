#include "core/take_runtime/download_backoff.h"

#include <algorithm>
#include <limits>

namespace zuvo::core::take_runtime {

DownloadRetry download_retry(DownloadBackoff& backoff, std::uint64_t progress) {
  if (progress > backoff.progress_mark) {
    backoff.progress_mark = progress;
    backoff.failures = 0;
  } else if (backoff.failures < std::numeric_limits<std::uint32_t>::max()) {
    ++backoff.failures;
  }
  constexpr std::uint64_t kLongest = 30000;
  const std::uint64_t delay = backoff.failures >= 5 ? kLongest : std::min<std::uint64_t>(kLongest, std::uint64_t{1000} << backoff.failures);
  return DownloadRetry{backoff.failures < 6, delay};
}

}  // namespace zuvo::core::take_runtime
