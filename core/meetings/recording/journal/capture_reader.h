#pragma once
// Reading a capture journal back, sealed or open (also one left by a crash): only the committed
// prefix named by `capture.json` counts, every rule between the files is checked, and nothing
// in the folder changes. Errors are code texts (base::Error::code), e.g. "capture_file_unavailable",
// "capture_metadata_checksum_mismatch", "invalid_capture_part", "capture_checksum_mismatch".
// Thread-safe; may run while the writer appends.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/meetings/recording/journal/capture_records.h"
#include "os/files/file.h"

namespace zuvo::core::meetings::recording::journal {

struct CaptureInput {
  os::File file;
  std::int64_t size = 0;
};

// Opens one journal file for reading. A link (never followed) or a missing or unopenable path:
// "capture_file_unavailable"; a directory or anything but a plain file: "capture_input_not_regular".
base::Result<CaptureInput> open_capture_input(const std::filesystem::path& path);

// Up to `n` bytes from the file's position, fewer only at its end; "io_error" on a failed read.
base::Result<std::string> read_capture_chunk(const os::File& file, std::size_t n);

// The track's capture with its parts and waveform (values made finite and clamped to 0..1).
base::Result<Manifest> open_capture_journal(const std::filesystem::path& folder);

// As open_capture_journal, after every part's committed audio matched its digest.
base::Result<Manifest> verify_capture_audio(const std::filesystem::path& folder);

// Replays the committed metadata log named by `head` (the bytes of an open `capture.json`).
base::Result<Manifest> read_capture_metadata(const std::filesystem::path& folder, std::string_view head);

// The consistency rules of a capture: "unsupported_capture_journal", "invalid_capture_part" or
// "time_overflow".
base::Status validate_capture_manifest(const Manifest& manifest);

}  // namespace zuvo::core::meetings::recording::journal
