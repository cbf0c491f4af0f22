#include "os/files/file_identity.h"

#include <cerrno>

#include <sys/stat.h>

#include "os/files/os_error.h"

namespace zuvo::os {
namespace {

FileIdentity identity_from(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

base::Result<struct stat> stat_of(const File& file) {
  struct stat st {};
  if (!file.is_open()) return base::fail("not_open", "the file is not open");
  if (::fstat(file.native(), &st) != 0) return std::unexpected(errno_error(errno, "fstat"));
  return st;
}

}  // namespace

base::Result<FileIdentity> identity_of_entry(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(errno_error(errno, "lstat"));
  return identity_from(st);
}

base::Result<FileIdentity> identity_of(const File& file) {
  auto st = stat_of(file);
  if (!st) return std::unexpected(st.error());
  return identity_from(*st);
}

base::Result<std::uint64_t> link_count_of(const File& file) {
  auto st = stat_of(file);
  if (!st) return std::unexpected(st.error());
  return static_cast<std::uint64_t>(st->st_nlink);
}

}  // namespace zuvo::os
