#include "os/files/file_steps.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/files/file.h"

namespace zuvo::os {
namespace {

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

}  // namespace

std::error_code write_new_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.is_open()) return last_error();
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.native(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(file.native()) != 0) return last_error();
  // Closed here rather than by the holder so that a late write error is seen.
  if (::close(file.release()) != 0 && errno != EINTR) return last_error();
  return {};
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  File dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_open()) return last_error();
  if (::fsync(dir.native()) != 0 && errno != EINVAL && errno != ENOTSUP) return last_error();
  return {};
}

std::expected<std::string, std::error_code> read_file_prefix(const std::filesystem::path& path,
                                                             std::size_t max_bytes) {
  File file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file.is_open()) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return std::unexpected(last_error());
  if (S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  std::string out;
  char buffer[16 * 1024];
  while (out.size() < max_bytes) {
    const std::size_t want = std::min(sizeof buffer, max_bytes - out.size());
    const ssize_t n = ::read(file.native(), buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace zuvo::os
