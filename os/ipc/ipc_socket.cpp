#include "os/ipc/ipc_socket.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zuvo::os {

base::Result<int> make_unix_socket() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::fail("io_error", fmt::format("socket: {}", std::strerror(errno)));
  return fd;
}

bool fill_unix_address(const std::filesystem::path& path, void* address, unsigned* length) {
  auto* addr = static_cast<sockaddr_un*>(address);
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  const std::string& native = path.native();
  if (native.empty() || native.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, native.data(), native.size());
  *length = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + native.size() + 1);
  return true;
}

base::Result<PeerCred> peer_credentials(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
    return base::fail("io_error", fmt::format("SO_PEERCRED: {}", std::strerror(errno)));
  }
  return PeerCred{static_cast<std::uint32_t>(cred.uid), static_cast<std::int32_t>(cred.pid)};
}

std::uint32_t own_uid() { return static_cast<std::uint32_t>(::geteuid()); }

}  // namespace zuvo::os
