#pragma once
// Exports a finished track as one WAV file: written under a temporary name beside the
// destination, every part checked against its digest on the way, flushed and renamed over the
// destination, so the destination holds its old content or the whole new file. Thread-safe.

#include <filesystem>

#include "core/meetings/recording/journal/capture_error.h"
#include "core/meetings/recording/journal/capture_records.h"

namespace zuvo::core::meetings::recording::journal_so_far {

// Errors: codes of the reader ("invalid_capture_part", "missing_committed_audio",
// "capture_checksum_mismatch", ...), "time_overflow", "wav_requires_rollover" (more audio than one
// WAV file holds), "wav_unwritable" (no parent folder, or the temporary file cannot be created),
// "capture_io_failed" with the system's error number.
journal::CaptureResult<void> write_capture_wav(const journal::Manifest& manifest, const std::filesystem::path& folder,
                                               const std::filesystem::path& destination);

}  // namespace zuvo::core::meetings::recording::journal_so_far
