#include "core/meetings/recording/journal/capture_writer.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "core/meetings/recording/journal/capture_text.h"
#include "core/meetings/recording/journal/sha256_stream.h"
#include "os/files/file_io.h"
#include "os/files/file_steps.h"

namespace zuvo::core::meetings::recording::journal {
namespace {

constexpr std::int64_t kCheckpointEveryBytes = 32'000;
constexpr std::int64_t kWindowSamples = 16'000;

}  // namespace

struct CaptureWriter::State {
  bool part_open = false;
  os::File part_file;
  std::filesystem::path folder;
  Manifest manifest;
  std::optional<Part> last_logged_part;
  std::optional<Part> current_part;
  os::File metadata_file;
  std::int64_t metadata_bytes = 0;
  Sha256Stream metadata_digest;
  std::size_t logged_waveform = 0;
  Sha256Stream part_digest;
  std::int64_t checkpointed_bytes = 0;
  std::int64_t frames_written = 0;
  std::int64_t window_samples = 0;
  std::int32_t window_peak = 0;
  bool discontinuity = true;
  // A write into the part failed part-way: the file may hold bytes past `byteCount` that the
  // digest never saw, so they are cut off before the next write.
  bool part_tail_unknown = false;
};

CaptureWriter::CaptureWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
CaptureWriter::CaptureWriter(CaptureWriter&&) noexcept = default;
CaptureWriter& CaptureWriter::operator=(CaptureWriter&&) noexcept = default;
CaptureWriter::~CaptureWriter() = default;

const std::filesystem::path& CaptureWriter::folder() const { return state_->folder; }
const Manifest& CaptureWriter::manifest() const { return state_->manifest; }
std::int64_t CaptureWriter::frames_written() const { return state_->frames_written; }
bool CaptureWriter::sealed() const { return state_->manifest.sealed; }

namespace {

using State = CaptureWriter::State;

std::optional<std::int64_t> end_ms_of(const Part& part) {
  std::int64_t end = 0;
  if (__builtin_add_overflow(part.meeting_offset_ms, part.frame_count / kFramesPerMs, &end)) return std::nullopt;
  return end;
}

// Closes the open part. A part that never got a byte is removed again, so that its name is free
// for the next part of the same sequence.
void close_part(State& s) {
  if (s.part_open) {
    s.part_file = os::File();
    if (s.current_part && s.current_part->byte_count == 0) {
      (void)os::remove_file(s.folder / s.current_part->relative_path);
    }
  }
  s.part_open = false;
  s.current_part.reset();
  s.part_tail_unknown = false;
}

CaptureResult<void> open_part(State& s, std::int64_t meeting_ms, std::size_t consumed) {
  const auto& parts = s.manifest.parts;
  std::int64_t start = 0;
  if (!parts.empty() && !s.discontinuity) {
    const auto end = end_ms_of(parts.back());
    if (!end) return capture_fail("time_overflow");
    start = *end;
  } else {
    const std::int64_t offset = static_cast<std::int64_t>(consumed / 2) / kFramesPerMs;
    if (__builtin_add_overflow(meeting_ms, offset, &start)) return capture_fail("time_overflow");
    if (!parts.empty()) {
      const auto end = end_ms_of(parts.back());
      if (!end) return capture_fail("time_overflow");
      if (start < *end) return capture_fail("overlapping_capture_parts");
    }
  }
  const auto sequence = static_cast<std::int64_t>(parts.size());
  const std::string name = part_file_name(sequence);
  auto file = os::open_for_writing(s.folder / name, os::WriteOpen::create_new);
  if (!file) return capture_fail("capture_part_unavailable");

  s.part_file = std::move(*file);
  s.part_open = true;
  s.current_part = Part{sequence, s.frames_written, 0, start, name, 0, std::string(64, '0'), PartUploadState::pending};
  s.part_digest.reset();
  s.checkpointed_bytes = 0;
  s.discontinuity = false;
  s.part_tail_unknown = false;
  return {};
}

void feed_waveform(State& s, std::string_view piece) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  for (std::size_t i = 0; i + 1 < piece.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(sample));
    s.window_peak = std::max(s.window_peak, magnitude);
    if (++s.window_samples == kWindowSamples) {
      s.manifest.waveform.push_back(static_cast<double>(s.window_peak) / 32768.0);
      s.window_samples = 0;
      s.window_peak = 0;
    }
  }
}

void flush_window(State& s) {
  if (s.window_samples == 0) return;
  s.manifest.waveform.push_back(static_cast<double>(s.window_peak) / 32768.0);
  s.window_samples = 0;
  s.window_peak = 0;
}

}  // namespace

CaptureResult<CaptureWriter> create_capture_writer(const std::filesystem::path& folder, std::string_view track_id) {
  if (track_id.empty()) return capture_fail("invalid_capture_track");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(capture_write_error(ec));
  if (os::entry_kind(folder / kHeadFile) != os::EntryKind::missing) return capture_fail("capture_already_exists");
  auto metadata = os::open_for_writing(folder / kMetadataFile, os::WriteOpen::create_new);
  if (!metadata) return capture_fail("capture_metadata_unavailable");
  if (auto err = os::sync_file(*metadata)) return std::unexpected(capture_write_error(err));

  auto state = std::make_unique<State>();
  state->folder = folder;
  state->manifest.track_id = std::string(track_id);
  state->metadata_file = std::move(*metadata);
  CaptureWriter writer(std::move(state));
  if (auto persisted = persist_capture_journal(writer); !persisted) return std::unexpected(persisted.error());
  return writer;
}

CaptureResult<void> append_capture_pcm(CaptureWriter& writer, std::string_view pcm, std::int64_t meeting_ms) {
  State& s = *writer.state_;
  if (meeting_ms < 0 || pcm.size() > kChunkMaxBytes || pcm.size() % 2 != 0 || s.manifest.sealed) {
    return capture_fail("invalid_pcm_chunk");
  }
  std::size_t consumed = 0;
  while (consumed < pcm.size()) {
    if (!s.part_open) {
      if (auto opened = open_part(s, meeting_ms, consumed); !opened) return opened;
    }
    Part& part = *s.current_part;
    if (s.part_tail_unknown) {
      if (auto err = os::set_length_and_seek(s.part_file, static_cast<std::uint64_t>(part.byte_count))) {
        return std::unexpected(capture_write_error(err));
      }
      s.part_tail_unknown = false;
    }
    const auto room = static_cast<std::size_t>(kPartMaxBytes - part.byte_count);
    const std::string_view piece = pcm.substr(consumed, std::min(room, pcm.size() - consumed));
    if (auto err = os::write_fully(s.part_file, piece)) {
      s.part_tail_unknown = true;
      return std::unexpected(capture_write_error(err));
    }
    s.part_digest.update(piece);
    feed_waveform(s, piece);
    const auto frames = static_cast<std::int64_t>(piece.size() / 2);
    s.frames_written += frames;
    part.frame_count += frames;
    part.byte_count += static_cast<std::int64_t>(piece.size());
    consumed += piece.size();

    const bool full = part.byte_count == kPartMaxBytes;
    if (full || part.byte_count - s.checkpointed_bytes >= kCheckpointEveryBytes) {
      if (auto checkpointed = checkpoint_capture_part(writer); !checkpointed) return checkpointed;
    }
    if (full) close_part(s);
  }
  return {};
}

CaptureResult<void> checkpoint_capture_part(CaptureWriter& writer) {
  State& s = *writer.state_;
  if (!s.current_part || !s.part_open) return {};
  Part& part = *s.current_part;
  // A part without a byte has nothing to commit; listing it would make the capture unreadable.
  if (part.byte_count == 0 || part.byte_count == s.checkpointed_bytes) return {};
  if (auto err = os::sync_file(s.part_file)) return std::unexpected(capture_write_error(err));
  part.sha256 = s.part_digest.hex();

  std::vector<Part> saved = s.manifest.parts;
  auto& parts = s.manifest.parts;
  if (!parts.empty() && parts.back().sequence == part.sequence) parts.back() = part;
  else parts.push_back(part);
  if (auto persisted = persist_capture_journal(writer); !persisted) {
    s.manifest.parts = std::move(saved);
    return persisted;
  }
  s.checkpointed_bytes = part.byte_count;
  return {};
}

CaptureResult<void> persist_capture_journal(CaptureWriter& writer) {
  State& s = *writer.state_;
  const auto& parts = s.manifest.parts;
  const auto& waveform = s.manifest.waveform;
  const bool part_changed = !parts.empty() && (!s.last_logged_part || *s.last_logged_part != parts.back());
  const bool waveform_grew = waveform.size() > s.logged_waveform;

  if (part_changed || waveform_grew) {
    MetadataDelta delta;
    if (part_changed) delta.part = parts.back();
    delta.waveform.assign(waveform.begin() + static_cast<std::ptrdiff_t>(s.logged_waveform), waveform.end());
    const std::string line = metadata_line_text(delta);
    if (line.size() > kMetadataLineMaxBytes) return capture_fail("capture_metadata_delta_too_large");

    // Cuts off the tail of an earlier write that was never committed.
    if (auto err = os::set_length_and_seek(s.metadata_file, static_cast<std::uint64_t>(s.metadata_bytes))) {
      return std::unexpected(capture_write_error(err));
    }
    if (auto err = os::write_fully(s.metadata_file, line)) return std::unexpected(capture_write_error(err));
    if (auto err = os::sync_file(s.metadata_file)) return std::unexpected(capture_write_error(err));

    s.metadata_digest.update(line);
    s.metadata_bytes += static_cast<std::int64_t>(line.size());
    if (!parts.empty()) s.last_logged_part = parts.back();
    s.logged_waveform = waveform.size();
  }

  const std::string head =
      s.manifest.sealed ? sealed_head_text(s.manifest)
                        : checkpoint_head_text(
                              DiskCheckpoint{2, s.manifest.track_id, false, s.metadata_bytes, s.metadata_digest.hex()});
  const auto temp = s.folder / kHeadTempFile;
  auto file = os::open_for_writing(temp, os::WriteOpen::create_or_truncate);
  if (!file) return std::unexpected(capture_write_error(file.error()));
  if (auto err = os::write_fully(*file, head)) return std::unexpected(capture_write_error(err));
  // Flushed before the rename: after a power loss the name must never stand for a head whose
  // bytes did not reach the disk.
  if (auto err = os::sync_file(*file)) return std::unexpected(capture_write_error(err));
  if (auto err = os::close_checked(*file)) return std::unexpected(capture_write_error(err));
  if (auto err = os::rename_replacing(temp, s.folder / kHeadFile)) return std::unexpected(capture_write_error(err));
  // The rename, and the names of new part files, must reach the disk too, or a power loss could
  // bring back an older head.
  if (auto err = os::sync_folder(s.folder)) return std::unexpected(capture_write_error(err));
  return {};
}

CaptureResult<Manifest> seal_capture(CaptureWriter& writer) {
  State& s = *writer.state_;
  if (auto checkpointed = checkpoint_capture_part(writer); !checkpointed) return std::unexpected(checkpointed.error());
  close_part(s);
  flush_window(s);
  const bool was_sealed = s.manifest.sealed;
  s.manifest.sealed = true;
  if (auto persisted = persist_capture_journal(writer); !persisted) {
    s.manifest.sealed = was_sealed;
    return std::unexpected(persisted.error());
  }
  return s.manifest;
}

CaptureResult<void> break_capture_part(CaptureWriter& writer) {
  State& s = *writer.state_;
  if (auto checkpointed = checkpoint_capture_part(writer); !checkpointed) return checkpointed;
  close_part(s);
  s.discontinuity = true;
  return {};
}

}  // namespace zuvo::core::meetings::recording::journal
