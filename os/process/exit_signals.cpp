#include "os/process/exit_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include "base/named_thread.h"

namespace zuvo::os {
namespace {

std::atomic<int> g_write_fd{-1};
std::atomic<bool> g_active{false};

extern "C" void on_exit_signal(int signal) {
  const int saved = errno;
  const int fd = g_write_fd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

struct ExitSignalWatch::Impl {
  int read_fd = -1;
  int write_fd = -1;
  int stop_read = -1;
  int stop_write = -1;
  struct sigaction old_int {};
  struct sigaction old_term {};
  std::optional<base::NamedThread> thread;
};

base::Result<std::unique_ptr<ExitSignalWatch>> ExitSignalWatch::start(std::function<void(int)> on_signal) {
  if (g_active.exchange(true)) return base::fail("busy", "an exit signal watch already runs");
  auto impl = std::make_unique<Impl>();
  int fds[2];
  int stop[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_active = false;
    return base::fail("io_error", fmt::format("pipe: {}", std::strerror(errno)));
  }
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    g_active = false;
    return base::fail("io_error", fmt::format("pipe: {}", std::strerror(errno)));
  }
  impl->read_fd = fds[0];
  impl->write_fd = fds[1];
  impl->stop_read = stop[0];
  impl->stop_write = stop[1];
  g_write_fd = impl->write_fd;

  auto thread = base::NamedThread::spawn("zuvo-exit-signals", [read_fd = impl->read_fd, stop_fd = impl->stop_read,
                              on_signal = std::move(on_signal)] {
    for (;;) {
      pollfd fds[2] = {{read_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      unsigned char byte = 0;
      while (::read(read_fd, &byte, 1) == 1) on_signal(byte);
    }
  });
  if (!thread) {
    for (int fd : {impl->read_fd, impl->write_fd, impl->stop_read, impl->stop_write}) ::close(fd);
    g_write_fd = -1;
    g_active = false;
    return std::unexpected(thread.error());
  }
  impl->thread.emplace(std::move(*thread));

  // Handlers go in only once the thread that drains the pipe runs.
  struct sigaction action {};
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &impl->old_int);
  ::sigaction(SIGTERM, &action, &impl->old_term);

  std::unique_ptr<ExitSignalWatch> watch(new ExitSignalWatch());
  watch->impl_ = std::move(impl);
  return watch;
}

ExitSignalWatch::~ExitSignalWatch() {
  ::sigaction(SIGINT, &impl_->old_int, nullptr);
  ::sigaction(SIGTERM, &impl_->old_term, nullptr);
  g_write_fd = -1;
  ::close(impl_->stop_write);  // wakes the thread with end of input
  (void)impl_->thread->join();
  for (int fd : {impl_->read_fd, impl_->write_fd, impl_->stop_read}) ::close(fd);
  g_active = false;
}

}  // namespace zuvo::os
