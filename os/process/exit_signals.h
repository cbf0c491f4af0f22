#pragma once
// Turns SIGINT and SIGTERM into a call on an ordinary thread, so that a
// headless program can end its event loop cleanly. The signal handler only
// writes to a self-pipe; `on_signal` runs on the watch's own thread.
//
// One watch at a time per process; the handlers are put back when it ends.

#include <functional>
#include <memory>

#include "base/error.h"

namespace zuvo::os {

class ExitSignalWatch {
 public:
  // Errors: "busy" (a watch already runs), "io_error".
  static base::Result<std::unique_ptr<ExitSignalWatch>> start(std::function<void(int signal)> on_signal);
  ~ExitSignalWatch();
  ExitSignalWatch(const ExitSignalWatch&) = delete;
  ExitSignalWatch& operator=(const ExitSignalWatch&) = delete;

 private:
  ExitSignalWatch() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::os
