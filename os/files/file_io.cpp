#include "os/files/file_io.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo::os {
namespace {

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::regular;
  if (S_ISDIR(mode)) return EntryKind::directory;
  if (S_ISLNK(mode)) return EntryKind::symbolic_link;
  return EntryKind::other;
}

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? EntryKind::missing : EntryKind::unreadable;
  return kind_of_mode(st.st_mode);
}

std::expected<File, std::error_code> open_for_reading(const std::filesystem::path& path) {
  File file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file.is_open()) return std::unexpected(last_error());
  const int flags = ::fcntl(file.native(), F_GETFL);
  if (flags >= 0) ::fcntl(file.native(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

std::expected<OpenFileFacts, std::error_code> facts_of(const File& file) {
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return std::unexpected(last_error());
  return OpenFileFacts{kind_of_mode(st.st_mode), static_cast<std::int64_t>(st.st_size)};
}

std::expected<File, std::error_code> open_for_writing(const std::filesystem::path& path, WriteOpen how) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  flags |= how == WriteOpen::create_new ? O_EXCL : O_TRUNC;
  File file(::open(path.c_str(), flags, 0666));
  if (!file.is_open()) return std::unexpected(last_error());
  return file;
}

std::expected<std::size_t, std::error_code> read_some(const File& file, std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(file.native(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

std::error_code write_fully(const File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.native(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code sync_file(const File& file) {
  if (::fsync(file.native()) != 0) return last_error();
  return {};
}

std::error_code set_length_and_seek(const File& file, std::uint64_t length) {
  if (::ftruncate(file.native(), static_cast<off_t>(length)) != 0) return last_error();
  if (::lseek(file.native(), static_cast<off_t>(length), SEEK_SET) < 0) return last_error();
  return {};
}

std::error_code rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::error_code remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error();
  return {};
}

std::error_code close_checked(File& file) {
  if (!file.is_open()) return {};
  if (::close(file.release()) != 0 && errno != EINTR) return last_error();
  return {};
}

}  // namespace zuvo::os
