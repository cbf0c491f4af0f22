#include "os/files/safe_paths.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/files/os_error.h"

namespace zuvo::os {

bool is_symbolic_link(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

base::Result<File> open_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
  if (relative.empty() || relative.is_absolute()) return base::fail("bad_path", "not a relative path");
  std::vector<std::string> names;
  for (const auto& part : relative) {
    const std::string name = part.string();
    if (name.empty()) continue;  // a trailing separator
    if (name == "." || name == "..") return base::fail("bad_path", "the path steps outside its folder");
    names.push_back(name);
  }
  if (names.empty()) return base::fail("bad_path", "no name below the folder");

  File current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.is_open()) return std::unexpected(errno_error(errno, "open root"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    // O_NOFOLLOW refuses a link at this component; each step starts from the folder already
    // opened, so a link swapped in above cannot redirect the walk.
    // O_NONBLOCK so that a FIFO planted at the name cannot stall the open; cleared below.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (last ? 0 : O_DIRECTORY);
    File next(::openat(current.native(), names[i].c_str(), flags));
    if (!next.is_open()) {
      const int err = errno;
      struct stat st {};
      if (err == ELOOP ||
          ((err == ENOTDIR) && ::fstatat(current.native(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode))) {
        return base::fail("symbolic_link", "a symbolic link at " + names[i]);
      }
      return std::unexpected(errno_error(err, "open " + names[i]));
    }
    current = std::move(next);
  }
  const int status_flags = ::fcntl(current.native(), F_GETFL);
  if (status_flags >= 0) ::fcntl(current.native(), F_SETFL, status_flags & ~O_NONBLOCK);
  return current;
}

base::Result<File> create_exclusive(const std::filesystem::path& path, unsigned mode) {
  File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file.is_open()) return std::unexpected(errno_error(errno, "create " + path.filename().string()));
  if (::fchmod(file.native(), mode) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    return std::unexpected(errno_error(err, "fchmod"));
  }
  return file;
}

base::Result<std::string> read_all(const File& file) {
  std::string out;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(file.native(), buffer, sizeof buffer);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error(errno, "read"));
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

base::Status write_all(const File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.native(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error(errno, "write"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return base::ok();
}

}  // namespace zuvo::os
