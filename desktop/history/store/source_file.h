#pragma once
// Careful reads of the files in a store folder: a file is read only when it is a plain file with
// one name (no link, folder or device), and a read counts only when the file did not change while
// it was read (its snapshot before and after are equal). Any thread; no state.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "os/files/file_identity.h"

namespace zuvo::desktop::history::store {

// What changes when a file is replaced or rewritten: which file it is, its size and its time.
struct FileSnapshot {
  os::FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileSnapshot&, const FileSnapshot&) = default;
};

// None unless `path` itself (links not followed) is a plain file with exactly one name.
std::optional<FileSnapshot> file_snapshot(const std::filesystem::path& path);

// True when `path` (links not followed) is a folder (`folder`) or a plain file (not `folder`)
// and is the same file as `identity`.
bool same_file_at_path(const os::FileIdentity& identity, const std::filesystem::path& path, bool folder);

// 256 MiB: the most any source may hold.
inline constexpr std::size_t kSourceMaxBytes = 268'435'456;

struct SnapshotBytes {
  FileSnapshot snapshot;
  std::string bytes;
};

// Reads at most `max_bytes`. Absent when nothing has the name. Failure codes:
// `unavailable` (not a one-name plain file, or unreadable), `too_large` (over `max_bytes` before
// reading), `changed` (grew past the limit or changed while read).
struct StableReadCodes {
  const char* unavailable;
  const char* too_large;
  const char* changed;
};
base::Result<std::optional<SnapshotBytes>> read_stable(const std::filesystem::path& path, std::size_t max_bytes,
                                                       const StableReadCodes& codes);

// A source of the store: "source_unavailable", "source_too_large" or "source_changed".
base::Result<std::optional<std::string>> read_source(const std::filesystem::path& path);

}  // namespace zuvo::desktop::history::store
