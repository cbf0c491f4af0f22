#pragma once
// Opening and creating files without being led elsewhere by symbolic links.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "os/files/file.h"

namespace zuvo::os {

// True when the entry at `path` itself is a symbolic link (its target need not exist).
// A missing entry, or one that cannot be read, is not a link.
bool is_symbolic_link(const std::filesystem::path& path);

// Opens `relative` below the folder `root`, refusing a symbolic link at any component below
// `root` (the final one included): "symbolic_link". `relative` must be a relative path of plain
// names (no "." or ".."), else "bad_path"; a missing component gives "not_found". The file is
// opened read-only; folders may be opened too. `root` itself is trusted as given.
base::Result<File> open_below(const std::filesystem::path& root, const std::filesystem::path& relative);

// Creates a new file at `path` with `mode`, failing with "already_exists" when any entry
// (a symbolic link included) is there. Opened for writing; the mode is set exactly, whatever
// the process's umask.
base::Result<File> create_exclusive(const std::filesystem::path& path, unsigned mode);

// Reads the whole open file from its current position.
base::Result<std::string> read_all(const File& file);
// Writes all of `bytes`, retrying short writes.
base::Status write_all(const File& file, std::string_view bytes);

}  // namespace zuvo::os
