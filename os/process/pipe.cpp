#include "os/process/pipe.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace zuvo::os {
namespace {

void close_descriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

namespace detail {

// A stream socket pair rather than a pipe, so that a write can ask for no SIGPIPE
// (MSG_NOSIGNAL) instead of changing the process's signal handling. A child reads and writes
// it through its standard streams as it would a pipe.
base::Result<std::pair<int, int>> stream_descriptors() {
  int fds[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return base::fail("io_error", std::string("socketpair: ") + std::strerror(errno));
  }
  ::shutdown(fds[0], SHUT_WR);
  ::shutdown(fds[1], SHUT_RD);
  return std::pair{fds[0], fds[1]};
}

}  // namespace detail

PipeReader::~PipeReader() { close(); }

void PipeReader::close() { close_descriptor(fd_); }

base::Result<std::size_t> PipeReader::read(std::span<char> out) {
  if (fd_ < 0) return base::fail("io_error", "the pipe is closed");
  for (;;) {
    const ssize_t got = ::read(fd_, out.data(), out.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // A reset from a peer that died with unread input is its end of the stream.
    if (errno == ECONNRESET) return 0;
    return base::fail("io_error", std::string("read: ") + std::strerror(errno));
  }
}

PipeWriter::~PipeWriter() { close(); }

void PipeWriter::close() { close_descriptor(fd_); }

base::Status PipeWriter::write_all(std::string_view bytes) {
  if (fd_ < 0) return base::fail("closed", "the pipe is closed");
  while (!bytes.empty()) {
    const ssize_t put = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE || errno == ECONNRESET) return base::fail("closed", "the reader is gone");
      return base::fail("io_error", std::string("write: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return base::ok();
}

base::Result<Pipe> make_pipe() {
  auto fds = detail::stream_descriptors();
  if (!fds) return std::unexpected(fds.error());
  return Pipe{std::make_unique<PipeReader>(fds->first), std::make_unique<PipeWriter>(fds->second)};
}

}  // namespace zuvo::os
