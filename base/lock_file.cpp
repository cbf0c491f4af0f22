#include "base/lock_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>

namespace zuvo::base {
namespace {

std::unexpected<Error> fail_errno(int err, std::string_view what, const std::filesystem::path& path) {
  const char* code = "io";
  if (err == ENOENT || err == ENOTDIR) code = "not_found";
  if (err == EACCES || err == EPERM || err == EROFS) code = "permission_denied";
  return fail(code, fmt::format("{} {}: {}", what, path.string(), std::strerror(err)));
}

Result<int> open_lock_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return fail_errno(errno, "open lock file", path);
  return fd;
}

// flock once; true when taken, false when another holder has it.
Result<bool> flock_once(int fd, bool wait, const std::filesystem::path& path) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    return fail_errno(errno, "lock", path);
  }
}

}  // namespace

Result<LockFile> LockFile::try_lock(const std::filesystem::path& path) {
  auto fd = open_lock_file(path);
  if (!fd) return std::unexpected(fd.error());
  auto taken = flock_once(*fd, false, path);
  if (!taken || !*taken) {
    ::close(*fd);
    if (!taken) return std::unexpected(taken.error());
    return fail("lock_busy", "held elsewhere: " + path.string());
  }
  return LockFile(path, *fd);
}

Result<LockFile> LockFile::lock(const std::filesystem::path& path, std::optional<std::chrono::milliseconds> timeout) {
  auto fd = open_lock_file(path);
  if (!fd) return std::unexpected(fd.error());
  LockFile holder(path, *fd);  // closes the file on every failure below
  if (!timeout) {
    auto taken = flock_once(*fd, true, path);
    if (!taken) return std::unexpected(taken.error());
    return holder;
  }
  // flock has no time-out: poll, backing off from 1 ms to 50 ms.
  const auto deadline = std::chrono::steady_clock::now() + *timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto taken = flock_once(*fd, false, path);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) return holder;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fail("lock_timeout", "not free in time: " + path.string());
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

LockFile::LockFile(LockFile&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockFile::~LockFile() { release(); }

void LockFile::release() {
  // Closing the only descriptor of the open file drops the lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::filesystem::path lock_path_beside(const std::filesystem::path& store_file) {
  std::filesystem::path p = store_file;
  p += ".lock";
  return p;
}

}  // namespace zuvo::base
