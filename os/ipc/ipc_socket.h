#pragma once
// Private to os/ipc: socket helpers shared by the server and the client.

#include <cstdint>
#include <filesystem>

#include "base/error.h"

namespace zuvo::os {

struct PeerCred {
  std::uint32_t uid = 0;
  std::int32_t pid = 0;
};

// A non-blocking, close-on-exec Unix stream socket. Errors: "io_error".
base::Result<int> make_unix_socket();

// Fills a sockaddr_un for `path`; false when the path does not fit.
bool fill_unix_address(const std::filesystem::path& path, void* address, unsigned* length);

// The credentials of the other end (SO_PEERCRED). Errors: "io_error".
base::Result<PeerCred> peer_credentials(int fd);

std::uint32_t own_uid();

}  // namespace zuvo::os
