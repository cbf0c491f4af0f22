#pragma once
// A per-user local server: a Unix stream socket `<folder>/<name>`, held by one
// live process at a time (a lock file beside it), serving only clients that run
// as the same user (checked with SO_PEERCRED).
//
// Thread-safety: accept() from one thread at a time; close() from any thread
// wakes a blocked accept(). Move-only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/error.h"
#include "os/ipc/ipc_connection.h"

namespace zuvo::os {

struct IpcServerOptions {
  // Empty: the checked per-user folder (ipc_user_folder). A given folder is
  // used as it is; only tests pass one.
  std::filesystem::path folder;
};

class IpcServer {
 public:
  IpcServer();
  ~IpcServer();
  IpcServer(IpcServer&&) noexcept;
  IpcServer& operator=(IpcServer&&) noexcept;

  // Starts listening on `name`. Fails "already_running" while another live
  // server holds the name; a socket file left by a dead server is replaced.
  // Other errors: those of ipc_user_folder and ipc_socket_path, "io_error".
  static base::Result<IpcServer> listen(std::string_view name, IpcServerOptions options = {});

  // Waits for the next client of this user. A client of another user is
  // closed unread and counted in refused_peers(); the wait goes on.
  // Errors: "timeout", "closed" (close() was called), "io_error".
  base::Result<IpcConnection> accept(std::chrono::milliseconds timeout = kIpcNoTimeout);

  // Stops listening and removes the socket file; a blocked accept() returns "closed".
  void close();

  const std::filesystem::path& path() const;
  std::uint64_t refused_peers() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::os
