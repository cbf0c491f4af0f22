#include "core/meetings/recording/journal_so_far/wav_export.h"

#include <atomic>
#include <optional>
#include <string>

#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/journal_so_far/part_stream.h"
#include "core/meetings/recording/journal_so_far/saved_audio.h"
#include "os/files/file_io.h"
#include "os/files/file_steps.h"

namespace zuvo::core::meetings::recording::journal_so_far {
namespace {

std::atomic<std::uint64_t> export_counter{0};

using journal::capture_error_of;
using journal::capture_fail;
using journal::capture_io_error;
using journal::CaptureError;
using journal::CaptureResult;

// Writes the header and every part into the open temporary file, then flushes and closes it.
CaptureResult<void> fill(os::File& file, const journal::Manifest& manifest, const std::filesystem::path& folder,
                         std::int64_t data_bytes) {
  if (auto err = os::write_fully(file, wav_header(static_cast<std::uint32_t>(data_bytes)))) {
    return std::unexpected(capture_io_error(err));
  }
  std::optional<CaptureError> write_failure;
  for (const auto& part : manifest.parts) {
    auto streamed = stream_part(folder, part, "io_error", [&](std::string_view piece, std::int64_t) -> base::Status {
      if (auto err = os::write_fully(file, piece)) {
        write_failure = capture_io_error(err);
        return base::fail("capture_io_failed", err.message());
      }
      return base::ok();
    });
    if (write_failure) return std::unexpected(*write_failure);
    if (!streamed) return std::unexpected(capture_error_of(streamed.error()));
  }
  if (auto err = os::sync_file(file)) return std::unexpected(capture_io_error(err));
  if (auto err = os::close_checked(file)) return std::unexpected(capture_io_error(err));
  return {};
}

}  // namespace

CaptureResult<void> write_capture_wav(const journal::Manifest& manifest, const std::filesystem::path& folder,
                                      const std::filesystem::path& destination) {
  if (auto valid = journal::validate_capture_manifest(manifest); !valid) {
    return std::unexpected(capture_error_of(valid.error()));
  }
  std::int64_t data_bytes = 0;
  for (const auto& part : manifest.parts) {
    if (__builtin_add_overflow(data_bytes, part.byte_count, &data_bytes)) return capture_fail("time_overflow");
  }
  if (data_bytes > kWavMaxDataBytes) return capture_fail("wav_requires_rollover");

  const auto parent = destination.parent_path();
  if (parent.empty()) return capture_fail("wav_unwritable");
  const auto temp = parent / (".zuvo-wav-" + std::to_string(os::current_process_id()) + "-" +
                              std::to_string(export_counter.fetch_add(1)) + ".wav");
  auto file = os::open_for_writing(temp, os::WriteOpen::create_new);
  if (!file) return capture_fail("wav_unwritable");

  auto done = fill(*file, manifest, folder, data_bytes);
  if (done) {
    if (auto err = os::rename_replacing(temp, destination)) done = std::unexpected(capture_io_error(err));
  }
  if (!done) {
    *file = os::File();
    (void)os::remove_file(temp);
    return done;
  }
  // Best effort: the export is complete in its folder even if the folder cannot be flushed.
  (void)os::sync_folder(parent);
  return {};
}

}  // namespace zuvo::core::meetings::recording::journal_so_far
