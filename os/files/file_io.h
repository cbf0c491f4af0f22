#pragma once
// Plain steps on open files for writers that manage their own crash safety (append, set length,
// flush, rename over) and readers that must not be led elsewhere by links. Every step reports
// the system's own error, so callers can keep its number. Any thread; one writer per file.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "os/files/file.h"

namespace zuvo::os {

// What the entry at a path itself is, links not followed.
enum class EntryKind { missing, regular, directory, symbolic_link, other, unreadable };
EntryKind entry_kind(const std::filesystem::path& path);

// Opens for reading without following a final symbolic link (too_many_symbolic_link_levels) and
// without waiting on a FIFO planted at the name.
std::expected<File, std::error_code> open_for_reading(const std::filesystem::path& path);

// What an open file is: a regular file (with its size), a directory, or something else.
struct OpenFileFacts {
  EntryKind kind = EntryKind::other;
  std::int64_t size = 0;
};
std::expected<OpenFileFacts, std::error_code> facts_of(const File& file);

enum class WriteOpen {
  create_new,          // fails with file_exists when any entry is at the name
  create_or_truncate,  // a symbolic link at the name is refused, not followed
};
// Opens for writing (mode 0666 less the umask when created).
std::expected<File, std::error_code> open_for_writing(const std::filesystem::path& path, WriteOpen how);

// Reads up to `buffer.size()` bytes from the current position; 0 only at the end of the file.
// Interrupted reads are retried.
std::expected<std::size_t, std::error_code> read_some(const File& file, std::span<char> buffer);
// Writes all of `bytes` at the current position, retrying short and interrupted writes.
std::error_code write_fully(const File& file, std::string_view bytes);
// Flushes the file's data and size to the disk.
std::error_code sync_file(const File& file);
// Sets the file's length (cutting or extending with zeros) and moves the position to `length`.
std::error_code set_length_and_seek(const File& file, std::uint64_t length);
// Renames `from` to `to`, replacing a file already at `to`.
std::error_code rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file; a missing one is not an error.
std::error_code remove_file(const std::filesystem::path& path);
// Closes the file now, reporting a late write error that a plain close in the destructor would drop.
std::error_code close_checked(File& file);

}  // namespace zuvo::os
