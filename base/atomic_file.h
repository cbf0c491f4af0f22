#pragma once
// Crash-safe whole-file writes, bounded whole-file reads, and setting a damaged file aside.
//
// A write goes to a temporary sibling, is flushed to disk, renamed over the target and the folder
// is flushed, so a reader (or a restart after a crash) sees the old or the new content, never a
// mix. Writers of one file must be serialised by the caller (the store's lock); different files
// may be written from any threads.
//
// Failure codes: "not_found" (no such file or folder), "permission_denied", "no_space",
// "already_exists", "too_large", "invalid_value", "io" (anything else); the message names the path.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"

namespace zuvo::base {

struct AtomicWriteOptions {
  // The temporary sibling's file name; empty means the target's name followed by ".tmp".
  std::string temp_name{};
  // Create and keep the file readable and writable by its owner only (mode 0600). Otherwise an
  // existing file keeps its mode and a new one gets 0666 less the umask.
  bool owner_only = false;
};

// Replaces (or creates) the file at `path` with `bytes`. A stale temporary file left by an earlier
// writer is overwritten. On failure the old file is untouched and the temporary file removed.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                             const AtomicWriteOptions& options = {});

// As above with the JSON text of `value`: compact, or indented by two spaces when `pretty`.
// A string that is not valid UTF-8 fails with "invalid_value" before anything is written.
Status write_json_atomically(const std::filesystem::path& path, const nlohmann::json& value, bool pretty = false,
                             const AtomicWriteOptions& options = {});

// Reads the whole file; a file larger than `max_bytes` fails with "too_large" without being read.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// Renames `path` to `aside` in the same folder without ever replacing an existing file: fails
// with "already_exists" when `aside` exists, "not_found" when `path` does not.
Status set_aside(const std::filesystem::path& path, const std::filesystem::path& aside);

// Sets a damaged file aside as "<name>.damaged-<unix ms>" (adding "-2", "-3", ... when that name
// is taken) and returns the new path. Nothing is deleted or overwritten.
Result<std::filesystem::path> set_aside_damaged(const std::filesystem::path& path,
                                                std::chrono::system_clock::time_point now =
                                                    std::chrono::system_clock::now());

}  // namespace zuvo::base
