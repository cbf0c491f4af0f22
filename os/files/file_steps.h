#pragma once
// The raw file steps of a crash-safe publication, reporting the system's own error so that callers
// can tell its kind (std::errc) apart. Any thread; callers serialise writers of one file.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zuvo::os {

// Creates `path` (failing with file_exists when any entry is there), writes all of `bytes`, flushes
// them to the disk and closes the file. On failure the file may remain; the caller removes it.
std::error_code write_new_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Flushes `folder`'s entries (a rename into it) to the disk. Best effort: file systems that cannot
// do it are not an error.
std::error_code sync_folder(const std::filesystem::path& folder);

// Opens `path` without following a final symbolic link (too_many_symbolic_link_levels), refuses a
// folder (is_a_directory), and reads at most `max_bytes` bytes from the start.
std::expected<std::string, std::error_code> read_file_prefix(const std::filesystem::path& path,
                                                             std::size_t max_bytes);

// The id of the running process.
std::uint64_t current_process_id();

}  // namespace zuvo::os
