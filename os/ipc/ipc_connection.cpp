#include "os/ipc/ipc_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "os/ipc/ipc_poll.h"

namespace zuvo::os {

IpcConnection::IpcConnection(int fd, std::uint32_t peer_uid, std::int32_t peer_pid)
    : fd_(fd), peer_uid_(peer_uid), peer_pid_(peer_pid) {}

IpcConnection::~IpcConnection() { close(); }

IpcConnection::IpcConnection(IpcConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      peer_uid_(other.peer_uid_),
      peer_pid_(other.peer_pid_),
      pending_(std::move(other.pending_)) {}

IpcConnection& IpcConnection::operator=(IpcConnection&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    peer_uid_ = other.peer_uid_;
    peer_pid_ = other.peer_pid_;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

void IpcConnection::shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void IpcConnection::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  pending_.clear();
}

base::Result<std::string> IpcConnection::read_line(std::size_t max_bytes,
                                                   std::chrono::milliseconds timeout) {
  if (fd_ < 0) return base::fail("closed", "connection is closed");
  const Deadline deadline(timeout);
  std::size_t scanned = 0;  // bytes of pending_ already known to hold no line feed
  char chunk[8192];
  for (;;) {
    const auto newline = pending_.find('\n', scanned);
    if (newline != std::string::npos) {
      if (newline > max_bytes) break;
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    scanned = pending_.size();
    if (pending_.size() > max_bytes) break;
    // Never read further than one byte past the cap plus its line feed.
    const std::size_t room = std::min(sizeof chunk, max_bytes + 2 - pending_.size());
    if (auto ready = wait_fd(fd_, POLLIN, deadline); !ready) return std::unexpected(ready.error());
    const ssize_t got = ::recv(fd_, chunk, room, 0);
    if (got == 0) {
      pending_.clear();
      return base::fail("end_of_input", "peer closed the connection");
    }
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return base::fail("io_error", fmt::format("recv: {}", std::strerror(errno)));
    }
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
  pending_.clear();
  return base::fail("line_too_long", fmt::format("line over {} bytes", max_bytes));
}

base::Status IpcConnection::write_line(std::string_view line, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return base::fail("closed", "connection is closed");
  if (line.find('\n') != std::string_view::npos) {
    return base::fail("invalid_line", "a line must not hold a line feed");
  }
  const Deadline deadline(timeout);
  std::string data;
  data.reserve(line.size() + 1);
  data.append(line);
  data.push_back('\n');
  std::size_t sent = 0;
  while (sent < data.size()) {
    if (auto ready = wait_fd(fd_, POLLOUT, deadline); !ready) return std::unexpected(ready.error());
    // MSG_NOSIGNAL: a peer that went away is an error value, not SIGPIPE.
    const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return base::fail("io_error", fmt::format("send: {}", std::strerror(errno)));
    }
    sent += static_cast<std::size_t>(n);
  }
  return base::ok();
}

}  // namespace zuvo::os
