#pragma once
// Unpacks a bzip2- or gzip-compressed tar archive into a folder. The format comes
// from the file name (".tar.bz2"/".tbz2", ".tar.gz"/".tgz", trailing ".part"s
// ignored). No entry is written outside the folder: absolute names, ".." and
// links that point out are refused. Blocks the calling thread; thread-safe.

#include <filesystem>

#include "stt-core/manager/install_error.h"

namespace zuvo::stt_core::manager {

// Fails with Io (archive cannot be opened) or Archive (unsupported name, corrupt
// data, an escaping entry); entries unpacked before a failure stay.
InstallResult<void> unpack_archive(const std::filesystem::path& archive,
                                   const std::filesystem::path& target);

}  // namespace zuvo::stt_core::manager
