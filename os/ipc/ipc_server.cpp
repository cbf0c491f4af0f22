#include "os/ipc/ipc_server.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "os/ipc/ipc_folder.h"
#include "os/ipc/ipc_poll.h"
#include "os/ipc/ipc_socket.h"

namespace zuvo::os {
namespace {

std::unexpected<base::Error> errno_fail(std::string_view what, const std::filesystem::path& path) {
  return base::fail("io_error", fmt::format("{} {}: {}", what, path.string(), std::strerror(errno)));
}

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// What sits at `path` now: nothing, a socket a live server answers on, or a
// socket file nobody listens on (its server died).
enum class Existing { none, live, stale, other };

base::Result<Existing> probe_existing(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Existing::none;
    return errno_fail("lstat", path);
  }
  if (!S_ISSOCK(st.st_mode)) return Existing::other;
  auto fd = make_unix_socket();
  if (!fd) return std::unexpected(fd.error());
  Fd probe(*fd);
  sockaddr_un addr{};
  unsigned len = 0;
  fill_unix_address(path, &addr, &len);
  if (::connect(probe.fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) return Existing::live;
  if (errno == EAGAIN) return Existing::live;  // backlog full: somebody is listening
  if (errno == ECONNREFUSED) return Existing::stale;
  return errno_fail("connect", path);
}

}  // namespace

struct IpcServer::Impl {
  std::filesystem::path path;
  int listen_fd = -1;
  int wake_fd = -1;
  int lock_fd = -1;
  std::atomic<bool> closed{false};
  std::atomic<std::uint64_t> refused{0};

  ~Impl() {
    // Remove the socket while still holding the lock, so it is never a newer server's.
    if (!closed) ::unlink(path.c_str());
    for (int fd : {listen_fd, wake_fd, lock_fd}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

IpcServer::IpcServer() = default;
IpcServer::~IpcServer() = default;
IpcServer::IpcServer(IpcServer&&) noexcept = default;
IpcServer& IpcServer::operator=(IpcServer&&) noexcept = default;

base::Result<IpcServer> IpcServer::listen(std::string_view name, IpcServerOptions options) {
  std::filesystem::path folder = std::move(options.folder);
  if (folder.empty()) {
    auto user = ipc_user_folder();
    if (!user) return std::unexpected(user.error());
    folder = std::move(*user);
  }
  auto path = ipc_socket_path(folder, name);
  if (!path) return std::unexpected(path.error());

  // The lock decides who owns the name, also when two servers start at once;
  // the kernel drops it with the process, so a crash never leaves it held.
  const std::filesystem::path lock_path = folder / (std::string(name) + ".lock");
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.fd < 0) return errno_fail("open", lock_path);
  if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return base::fail("already_running", fmt::format("{} is held by a running server", path->string()));
    }
    return errno_fail("flock", lock_path);
  }

  auto existing = probe_existing(*path);
  if (!existing) return std::unexpected(existing.error());
  switch (*existing) {
    case Existing::none:
      break;
    case Existing::live:
      return base::fail("already_running", fmt::format("{} answers connections", path->string()));
    case Existing::stale:
      if (::unlink(path->c_str()) != 0 && errno != ENOENT) return errno_fail("unlink", *path);
      break;
    case Existing::other:
      return base::fail("io_error", fmt::format("{} exists and is not a socket", path->string()));
  }

  auto sock = make_unix_socket();
  if (!sock) return std::unexpected(sock.error());
  Fd listen_fd(*sock);
  sockaddr_un addr{};
  unsigned len = 0;
  fill_unix_address(*path, &addr, &len);
  if (::bind(listen_fd.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) return errno_fail("bind", *path);
  if (::listen(listen_fd.fd, 64) != 0) {
    ::unlink(path->c_str());
    return errno_fail("listen", *path);
  }
  Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.fd < 0) {
    ::unlink(path->c_str());
    return errno_fail("eventfd", *path);
  }

  IpcServer server;
  server.impl_ = std::make_unique<Impl>();
  server.impl_->path = std::move(*path);
  server.impl_->listen_fd = listen_fd.release();
  server.impl_->wake_fd = wake.release();
  server.impl_->lock_fd = lock.release();
  return server;
}

base::Result<IpcConnection> IpcServer::accept(std::chrono::milliseconds timeout) {
  if (!impl_ || impl_->closed) return base::fail("closed", "server is closed");
  const Deadline deadline(timeout);
  for (;;) {
    pollfd fds[2] = {{impl_->listen_fd, POLLIN, 0}, {impl_->wake_fd, POLLIN, 0}};
    const int n = ::poll(fds, 2, deadline.poll_timeout());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail("io_error", fmt::format("poll: {}", std::strerror(errno)));
    }
    if (impl_->closed || fds[1].revents != 0) return base::fail("closed", "server is closed");
    if (n == 0) return base::fail("timeout", "no client before the time-out");
    const int fd = ::accept4(impl_->listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
      return base::fail("io_error", fmt::format("accept: {}", std::strerror(errno)));
    }
    auto cred = peer_credentials(fd);
    if (!cred || cred->uid != own_uid()) {
      // Another user's client (or one we cannot identify): closed before reading anything.
      ::close(fd);
      impl_->refused.fetch_add(1);
      continue;
    }
    return IpcConnection(fd, cred->uid, cred->pid);
  }
}

void IpcServer::close() {
  if (!impl_ || impl_->closed.exchange(true)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wake_fd, &one, sizeof one);
  ::unlink(impl_->path.c_str());
}

const std::filesystem::path& IpcServer::path() const {
  static const std::filesystem::path none;
  return impl_ ? impl_->path : none;
}

std::uint64_t IpcServer::refused_peers() const { return impl_ ? impl_->refused.load() : 0; }

}  // namespace zuvo::os
