#pragma once
// The session identity files on disk: atomic writes with a read-back check, reading the record
// file into one of its states, the owner marker, and setting a damaged record file aside as
// "session-identity.v1.json.quarantine-<n>". When the files are written and what is done with
// each state is the store's business. One writer per store directory (the store's writer lock);
// reads may come from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "dictation-runtime/session_store/session_records.h"

namespace zuvo::dictation_runtime {

// The store's directory (already canonical) and its count of writes, which names temporary files.
struct StoreDirectory {
  std::filesystem::path dir;
  std::uint64_t write_counter = 0;
};

// Raises the write counter, writes `bytes` to "<name>.tmp-<counter>", flushes it, renames it over
// "<name>" and reads "<name>" back: "readback_mismatch" when it differs; otherwise the codes of
// base/atomic_file.h. Never leaves the temporary file behind.
base::Status atomic_write_file(StoreDirectory& store, std::string_view name, std::string_view bytes);

enum class RecordFileState : std::uint8_t {
  missing,       // no record file
  newer_format,  // "formatVersion" above 1: left alone
  damaged,       // the strict decode failed; `detail` holds its message
  unreadable,    // the file could not be read; `detail` holds the error
  loaded,        // `record` holds it (not yet checked: see check_record)
};

struct RecordFile {
  RecordFileState state = RecordFileState::missing;
  std::optional<StoredRecord> record;
  std::string detail;
};

RecordFile read_record_file(const std::filesystem::path& dir);
base::Status write_record_file(StoreDirectory& store, const StoredRecord& record);

// Fails with "not_found" when there is no marker and "damaged" when it does not decode.
base::Result<OwnerMarker> read_owner_marker(const std::filesystem::path& dir);
base::Status write_owner_marker(StoreDirectory& store, const OwnerMarker& marker);

// 1 plus the number of directory entries whose name contains ".quarantine-"; 1 when the
// directory cannot be listed.
std::uint64_t next_quarantine_number(const std::filesystem::path& dir);

// Renames the record file to the next quarantine name, never replacing a file: "already_exists"
// when that name is taken (an earlier copy keeps it), "not_found" without a record file.
base::Result<std::filesystem::path> quarantine_record_file(const std::filesystem::path& dir);

}  // namespace zuvo::dictation_runtime
