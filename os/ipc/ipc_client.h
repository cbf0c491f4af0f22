#pragma once
// Connecting to a per-user local server. The server's user is checked with
// SO_PEERCRED: a server run by another user is refused. Thread-safe.

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "os/ipc/ipc_connection.h"

namespace zuvo::os {

struct IpcConnectOptions {
  // Empty: the per-user folder (ipc_user_folder).
  std::filesystem::path folder;
  // How long to keep trying while the server's backlog is full.
  std::chrono::milliseconds timeout{2000};
};

// Errors: "not_reachable" (no server: no socket file, or nobody listening),
// "timeout" (server busy until the time-out), "socket_owned_by_another_user",
// "invalid_name", "path_too_long", "folder_unsafe", "io_error".
base::Result<IpcConnection> ipc_connect(std::string_view name, IpcConnectOptions options = {});

// The same for a socket given by its full path (a command-line override).
base::Result<IpcConnection> ipc_connect_path(const std::filesystem::path& socket_path,
                                             std::chrono::milliseconds timeout);

}  // namespace zuvo::os
