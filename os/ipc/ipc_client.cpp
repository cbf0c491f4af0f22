#include "os/ipc/ipc_client.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "os/ipc/ipc_folder.h"
#include "os/ipc/ipc_poll.h"
#include "os/ipc/ipc_socket.h"

namespace zuvo::os {

base::Result<IpcConnection> ipc_connect_path(const std::filesystem::path& socket_path,
                                             std::chrono::milliseconds timeout) {
  sockaddr_un addr{};
  unsigned len = 0;
  if (!fill_unix_address(socket_path, &addr, &len)) {
    return base::fail("path_too_long", socket_path.string());
  }
  const Deadline deadline(timeout);
  for (;;) {
    auto sock = make_unix_socket();
    if (!sock) return std::unexpected(sock.error());
    const int fd = *sock;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
      auto cred = peer_credentials(fd);
      if (!cred || cred->uid != own_uid()) {
        ::close(fd);
        return base::fail("socket_owned_by_another_user",
                          fmt::format("{} is served by another user", socket_path.string()));
      }
      return IpcConnection(fd, cred->uid, cred->pid);
    }
    const int err = errno;
    ::close(fd);
    switch (err) {
      case EAGAIN:  // the server's backlog is full: try again until the time-out
        if (deadline.passed()) return base::fail("timeout", "server busy");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      case EINTR:
        continue;
      case ENOENT:
      case ECONNREFUSED:
        return base::fail("not_reachable", fmt::format("{}: {}", socket_path.string(), std::strerror(err)));
      case EACCES:
        return base::fail("permission_denied", fmt::format("{}: {}", socket_path.string(), std::strerror(err)));
      default:
        return base::fail("io_error", fmt::format("connect {}: {}", socket_path.string(), std::strerror(err)));
    }
  }
}

base::Result<IpcConnection> ipc_connect(std::string_view name, IpcConnectOptions options) {
  std::filesystem::path folder = std::move(options.folder);
  if (folder.empty()) {
    auto user = ipc_user_folder();
    if (!user) return std::unexpected(user.error());
    folder = std::move(*user);
  }
  auto path = ipc_socket_path(folder, name);
  if (!path) return std::unexpected(path.error());
  return ipc_connect_path(*path, options.timeout);
}

}  // namespace zuvo::os
