#pragma once
// Private to os/ipc: waiting on a non-blocking descriptor until a deadline.

#include <chrono>
#include <optional>

#include "base/error.h"

namespace zuvo::os {

class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout);
  // Milliseconds left for poll(): -1 without a deadline, 0 once passed.
  int poll_timeout() const;
  bool passed() const;

 private:
  std::optional<std::chrono::steady_clock::time_point> at_;
};

// Waits until `fd` is ready for `events` (POLLIN / POLLOUT). A hang-up or error
// on the descriptor counts as ready so that the following call reports it.
// Errors: "timeout", "io_error".
base::Status wait_fd(int fd, short events, const Deadline& deadline);

}  // namespace zuvo::os
