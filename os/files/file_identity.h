#pragma once
// Which file a path or an open file is: the device and the file number on it. Two names
// (or a name and an open file) are the same file exactly when their identities are equal.

#include <cstdint>
#include <filesystem>

#include "base/error.h"
#include "os/files/file.h"

namespace zuvo::os {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;  // the inode number
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Of the entry at `path` itself: a symbolic link gives the link's own identity.
base::Result<FileIdentity> identity_of_entry(const std::filesystem::path& path);
// Of the open file. Fails only when the file is not open or the system refuses.
base::Result<FileIdentity> identity_of(const File& file);
// How many names (hard links) the open file has.
base::Result<std::uint64_t> link_count_of(const File& file);

}  // namespace zuvo::os
