#include "os/ipc/ipc_poll.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <poll.h>

namespace zuvo::os {

Deadline::Deadline(std::chrono::milliseconds timeout) {
  const auto now = std::chrono::steady_clock::now();
  // A time-out too large to add counts as none.
  if (timeout >= std::chrono::milliseconds::zero() &&
      timeout < std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::time_point::max() - now)) {
    at_ = now + timeout;
  }
}

int Deadline::poll_timeout() const {
  if (!at_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*at_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  if (left.count() > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(left.count());
}

bool Deadline::passed() const { return at_ && std::chrono::steady_clock::now() >= *at_; }

base::Status wait_fd(int fd, short events, const Deadline& deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, deadline.poll_timeout());
    if (n > 0) return base::ok();
    if (n == 0) return base::fail("timeout", "timed out");
    if (errno != EINTR) return base::fail("io_error", fmt::format("poll: {}", std::strerror(errno)));
  }
}

}  // namespace zuvo::os
