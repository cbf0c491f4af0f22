#include "base/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/time.h"

namespace zuvo::base {
namespace {

namespace fs = std::filesystem;

std::unexpected<Error> fail_errno(int err, std::string_view what, const fs::path& path) {
  std::string code;
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      code = "not_found";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      code = "permission_denied";
      break;
    case ENOSPC:
    case EDQUOT:
      code = "no_space";
      break;
    case EEXIST:
    case ENOTEMPTY:
      code = "already_exists";
      break;
    default:
      code = "io";
  }
  return fail(std::move(code), fmt::format("{} {}: {}", what, path.string(), std::strerror(err)));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failing close (a late write error on some file systems) is seen.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

fs::path folder_of(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Makes a rename or a new name in `folder` durable.
Status sync_folder(const fs::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail_errno(errno, "open folder", folder);
  // Some file systems cannot sync a folder; the rename itself has happened.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return fail_errno(errno, "sync folder", folder);
  }
  return ok();
}

Status write_all(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno, "write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok();
}

Status write_temp(const fs::path& temp, std::string_view bytes, std::optional<mode_t> mode) {
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666)));
  if (fd.get() < 0) return fail_errno(errno, "create", temp);
  // open applied the umask; a mode to keep is set exactly.
  if (mode && ::fchmod(fd.get(), *mode) != 0) return fail_errno(errno, "chmod", temp);
  if (auto st = write_all(fd.get(), bytes, temp); !st) return st;
  if (::fsync(fd.get()) != 0) return fail_errno(errno, "sync", temp);
  if (fd.close() != 0) return fail_errno(errno, "close", temp);
  return ok();
}

}  // namespace

Status write_file_atomically(const fs::path& path, std::string_view bytes, const AtomicWriteOptions& options) {
  if (path.filename().empty()) return fail("not_found", "no file name in " + path.string());
  const fs::path folder = folder_of(path);
  const fs::path temp =
      folder / (options.temp_name.empty() ? path.filename().string() + ".tmp" : options.temp_name);

  // An existing file keeps its permissions; a new one gets the usual mode less the umask.
  std::optional<mode_t> keep_mode;
  struct stat st;
  if (options.owner_only) {
    keep_mode = 0600;
  } else if (::stat(path.c_str(), &st) == 0) {
    keep_mode = st.st_mode & 07777;
  }

  // A temporary file left by a writer that died is removed first, so the new one is created
  // fresh (O_EXCL) and never shares an inode with whatever was there.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return fail_errno(errno, "remove stale", temp);
  if (auto written = write_temp(temp, bytes, keep_mode); !written) {
    ::unlink(temp.c_str());
    return written;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail_errno(err, "replace", path);
  }
  return sync_folder(folder);
}

Status write_json_atomically(const fs::path& path, const nlohmann::json& value, bool pretty,
                             const AtomicWriteOptions& options) {
  std::string text;
  try {
    text = value.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return fail("invalid_value", fmt::format("cannot write {} as JSON: {}", path.string(), e.what()));
  }
  return write_file_atomically(path, text, options);
}

Result<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail_errno(errno, "open", path);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return fail_errno(errno, "stat", path);
  if (S_ISDIR(st.st_mode)) return fail_errno(EISDIR, "read", path);
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    return fail("too_large", fmt::format("{} has {} bytes, more than {}", path.string(), st.st_size, max_bytes));
  }
  std::string out;
  out.resize(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);
  std::size_t used = 0;
  for (;;) {
    // The file may grow while it is read: the cap holds for what is read, not what was stat'ed.
    if (used == out.size()) {
      if (used > max_bytes) {
        return fail("too_large", fmt::format("{} has more than {} bytes", path.string(), max_bytes));
      }
      // One byte past the limit tells a larger file apart; saturate for a limit of SIZE_MAX.
      out.resize(std::min(std::max<std::size_t>(used * 2, 4096), max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1));
    }
    const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno, "read", path);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > max_bytes) {
    return fail("too_large", fmt::format("{} has more than {} bytes", path.string(), max_bytes));
  }
  out.resize(used);
  return out;
}

Status set_aside(const fs::path& path, const fs::path& aside) {
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return fail_errno(errno, "set aside", path);
    // The file system cannot rename without replacing: a hard link never replaces either.
    if (::link(path.c_str(), aside.c_str()) != 0) return fail_errno(errno, "set aside", path);
    if (::unlink(path.c_str()) != 0) return fail_errno(errno, "set aside", path);
  }
  return sync_folder(folder_of(aside));
}

Result<fs::path> set_aside_damaged(const fs::path& path, std::chrono::system_clock::time_point now) {
  const std::string stem = path.filename().string() + ".damaged-" + std::to_string(unix_ms(now));
  for (int n = 1; n <= 1000; ++n) {
    const fs::path aside = folder_of(path) / (n == 1 ? stem : fmt::format("{}-{}", stem, n));
    auto st = set_aside(path, aside);
    if (st) return aside;
    if (st.error().code != "already_exists") return std::unexpected(st.error());
  }
  return fail("already_exists", "no free name to set aside " + path.string());
}

}  // namespace zuvo::base
