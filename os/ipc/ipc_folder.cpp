#include "os/ipc/ipc_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zuvo::os {
namespace {

base::Status io_fail(std::string_view what, const std::filesystem::path& path, int err) {
  return base::fail("io_error", fmt::format("{} {}: {}", what, path.string(), std::strerror(err)));
}

}  // namespace

base::Status ipc_check_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return io_fail("mkdir", folder, errno);
  }
  struct stat st {};
  // lstat: a symlink planted in a shared folder must not redirect our sockets.
  if (::lstat(folder.c_str(), &st) != 0) return io_fail("lstat", folder, errno);
  if (S_ISLNK(st.st_mode)) {
    return base::fail("folder_unsafe", fmt::format("{} is a symlink", folder.string()));
  }
  if (!S_ISDIR(st.st_mode)) {
    return base::fail("folder_unsafe", fmt::format("{} is not a folder", folder.string()));
  }
  if (st.st_uid != ::geteuid()) {
    return base::fail("folder_unsafe",
                      fmt::format("{} is owned by uid {}", folder.string(), st.st_uid));
  }
  if ((st.st_mode & 077) != 0) {
    return base::fail("folder_unsafe", fmt::format("{} has mode {:o}", folder.string(),
                                                   st.st_mode & 07777));
  }
  return base::ok();
}

base::Result<std::filesystem::path> ipc_user_folder() {
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::filesystem::path(runtime) / "zuvo";
  } else {
    folder = std::filesystem::path("/tmp") / ("zuvo-" + process_user_id());
  }
  if (auto checked = ipc_check_private_folder(folder); !checked) {
    return std::unexpected(checked.error());
  }
  return folder;
}

std::string process_user_id() { return std::to_string(::geteuid()); }

bool ipc_name_valid(std::string_view name) {
  if (name.empty() || name.size() > 80 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

base::Result<std::filesystem::path> ipc_socket_path(const std::filesystem::path& folder,
                                                     std::string_view name) {
  if (!ipc_name_valid(name)) {
    return base::fail("invalid_name", fmt::format("bad socket name '{}'", name));
  }
  std::filesystem::path path = folder / std::string(name);
  if (path.native().size() >= sizeof(sockaddr_un{}.sun_path)) {
    return base::fail("path_too_long", path.string());
  }
  return path;
}

}  // namespace zuvo::os
