#include "core/meetings/recording/journal/capture_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "core/meetings/recording/journal/sha256_stream.h"
#include "os/files/file_io.h"

namespace zuvo::core::meetings::recording::journal {
namespace {

// Characters as a user sees them (grapheme clusters).
std::size_t user_characters(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return text.size();
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  if (U_SUCCESS(status)) ubrk_setUText(bi, ut, &status);
  std::size_t count = 0;
  if (U_SUCCESS(status)) {
    ubrk_first(bi);
    while (ubrk_next(bi) != UBRK_DONE) ++count;
  } else {
    count = text.size();  // cannot happen for valid UTF-8; counted as bytes then
  }
  ubrk_close(bi);
  utext_close(ut);
  return count;
}

bool is_hex_digest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Reads exactly `count` bytes into `digest`, handing each piece to `sink` when given.
// `short_code` when the file ends early.
template <class Sink>
base::Status read_exactly(const os::File& file, std::int64_t count, Sha256Stream& digest, std::string_view short_code,
                          Sink&& sink) {
  std::int64_t left = count;
  while (left > 0) {
    auto piece = read_capture_chunk(file, static_cast<std::size_t>(std::min<std::int64_t>(left, kReadPieceBytes)));
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) return base::fail(std::string(short_code), "the file ends before its committed length");
    digest.update(*piece);
    sink(*piece);
    left -= static_cast<std::int64_t>(piece->size());
  }
  return base::ok();
}

void clean_waveform(std::vector<double>& waveform) {
  for (double& v : waveform) v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Applies one metadata line to the replayed parts and waveform.
base::Status apply_delta(MetadataDelta&& delta, Manifest& out) {
  if (delta.part) {
    const auto count = static_cast<std::int64_t>(out.parts.size());
    if (delta.part->sequence == count) {
      out.parts.push_back(std::move(*delta.part));
    } else if (count > 0 && delta.part->sequence == count - 1) {
      const Part& last = out.parts.back();
      if (delta.part->source_start_frame != last.source_start_frame ||
          delta.part->meeting_offset_ms != last.meeting_offset_ms || delta.part->frame_count < last.frame_count) {
        return base::fail("invalid_capture_metadata_order", "the last part changed its start or lost frames");
      }
      out.parts.back() = std::move(*delta.part);
    } else {
      return base::fail("invalid_capture_metadata_order", "part out of sequence");
    }
  }
  out.waveform.insert(out.waveform.end(), delta.waveform.begin(), delta.waveform.end());
  return base::ok();
}

}  // namespace

base::Result<CaptureInput> open_capture_input(const std::filesystem::path& path) {
  const auto not_opened = [&]() -> base::Result<CaptureInput> {
    if (os::entry_kind(path) == os::EntryKind::directory) {
      return base::fail("capture_input_not_regular", path.filename().string() + " is a folder");
    }
    return base::fail("capture_file_unavailable", path.filename().string() + " is missing, a link or unreadable");
  };
  if (os::entry_kind(path) == os::EntryKind::symbolic_link) return not_opened();
  auto file = os::open_for_reading(path);
  if (!file) return not_opened();
  auto facts = os::facts_of(*file);
  if (!facts || facts->kind != os::EntryKind::regular || facts->size < 0) {
    return base::fail("capture_input_not_regular", path.filename().string() + " is not a plain file");
  }
  return CaptureInput{std::move(*file), facts->size};
}

base::Result<std::string> read_capture_chunk(const os::File& file, std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    auto read = os::read_some(file, std::span<char>(out.data() + got, n - got));
    if (!read) return base::fail("io_error", read.error().message());
    if (*read == 0) break;
    got += *read;
  }
  out.resize(got);
  return out;
}

base::Result<Manifest> open_capture_journal(const std::filesystem::path& folder) {
  auto input = open_capture_input(folder / kHeadFile);
  if (!input) return std::unexpected(input.error());
  if (input->size > kHeadMaxBytes) return base::fail("capture_metadata_too_large", "capture.json over 16 MiB");
  std::string head;
  head.reserve(static_cast<std::size_t>(input->size));
  while (static_cast<std::int64_t>(head.size()) < input->size) {
    const auto want = std::min<std::int64_t>(input->size - static_cast<std::int64_t>(head.size()), kReadPieceBytes);
    auto piece = read_capture_chunk(input->file, static_cast<std::size_t>(want));
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) return base::fail("missing_capture_metadata", "capture.json ends early");
    head += *piece;
  }
  input->file = os::File();

  if (is_protected_capture(head)) return base::fail("protected_capture", "capture.json is a protected envelope");
  auto version = read_capture_record_json<Version>(head);
  if (!version) return base::fail("capture_metadata_undecodable", version.error().text());
  base::Result<Manifest> manifest;
  if (version->schema_version == 1) {
    manifest = read_sealed_capture_head(head);
  } else if (version->schema_version == 2) {
    manifest = read_capture_metadata(folder, head);
  } else {
    return base::fail("unsupported_capture_journal", "schema version " + std::to_string(version->schema_version));
  }
  if (!manifest) return manifest;
  if (auto valid = validate_capture_manifest(*manifest); !valid) return std::unexpected(valid.error());
  clean_waveform(manifest->waveform);
  return manifest;
}

base::Result<Manifest> read_capture_metadata(const std::filesystem::path& folder, std::string_view head_text) {
  auto head = read_capture_record_json<DiskCheckpoint>(head_text);
  if (!head) return base::fail("capture_metadata_undecodable", head.error().text());
  if (head->metadata_bytes < 0 ||
      head->metadata_bytes > kHeadMaxBytes - static_cast<std::int64_t>(head_text.size()) || head->track_id.empty() ||
      user_characters(head->metadata_sha256) != 64) {
    return base::fail("invalid_capture_checkpoint", "checkpoint length, track or digest out of bounds");
  }
  auto input = open_capture_input(folder / kMetadataFile);
  if (!input) return std::unexpected(input.error());
  if (input->size < head->metadata_bytes) return base::fail("missing_capture_metadata", "the log is shorter than committed");

  Manifest out;
  out.track_id = head->track_id;
  out.sealed = head->sealed;
  std::string line;
  std::optional<base::Error> failure;
  Sha256Stream digest;
  auto fed = read_exactly(input->file, head->metadata_bytes, digest, "missing_capture_metadata", [&](std::string_view piece) {
    while (!failure && !piece.empty()) {
      const auto newline = piece.find('\n');
      const std::string_view take = piece.substr(0, newline);
      line.append(take);
      if (newline == std::string_view::npos) {
        if (line.size() > kMetadataLineMaxBytes) {
          failure = base::Error{"invalid_capture_metadata_delta", "an unfinished metadata line is too long"};
        }
        return;
      }
      piece.remove_prefix(newline + 1);
      if (line.size() > kMetadataLineMaxBytes - 1) {
        failure = base::Error{"invalid_capture_metadata_delta", "a metadata line is too long"};
        return;
      }
      auto delta = read_capture_record_json<MetadataDelta>(line);
      if (!delta) {
        failure = base::Error{"capture_metadata_undecodable", delta.error().text()};
        return;
      }
      if (auto applied = apply_delta(std::move(*delta), out); !applied) {
        failure = applied.error();
        return;
      }
      line.clear();
    }
  });
  if (failure) return std::unexpected(*failure);
  if (!fed) return std::unexpected(fed.error());
  if (!line.empty()) return base::fail("capture_metadata_checksum_mismatch", "the committed log ends inside a line");
  if (digest.hex() != head->metadata_sha256) {
    return base::fail("capture_metadata_checksum_mismatch", "the committed log does not match its digest");
  }
  return out;
}

base::Status validate_capture_manifest(const Manifest& manifest) {
  if (manifest.schema_version != 1 || manifest.track_id.empty()) {
    return base::fail("unsupported_capture_journal", "not a version 1 capture of a named track");
  }
  std::int64_t frames = 0;
  std::int64_t end_ms = 0;
  for (std::size_t i = 0; i < manifest.parts.size(); ++i) {
    const Part& part = manifest.parts[i];
    const auto index = static_cast<std::int64_t>(i);
    if (part.sequence != index || part.source_start_frame != frames || part.frame_count < 1 ||
        part.frame_count > kPartMaxFrames || part.byte_count != 2 * part.frame_count || part.meeting_offset_ms < end_ms ||
        part.relative_path != part_file_name(index) || !is_hex_digest(part.sha256)) {
      return base::fail("invalid_capture_part", "part " + std::to_string(i) + " breaks the capture's rules");
    }
    if (__builtin_add_overflow(frames, part.frame_count, &frames) ||
        __builtin_add_overflow(part.meeting_offset_ms, part.frame_count / kFramesPerMs, &end_ms)) {
      return base::fail("time_overflow", "part " + std::to_string(i) + " ends beyond the time range");
    }
  }
  return base::ok();
}

base::Result<Manifest> verify_capture_audio(const std::filesystem::path& folder) {
  auto manifest = open_capture_journal(folder);
  if (!manifest) return manifest;
  for (const Part& part : manifest->parts) {
    auto input = open_capture_input(folder / part.relative_path);
    if (!input) return std::unexpected(input.error());
    if (input->size < part.byte_count) return base::fail("missing_committed_audio", part.relative_path + " is short");
    Sha256Stream digest;
    if (auto read = read_exactly(input->file, part.byte_count, digest, "missing_committed_audio", [](std::string_view) {});
        !read) {
      return std::unexpected(read.error());
    }
    if (digest.hex() != part.sha256) {
      return base::fail("capture_checksum_mismatch", part.relative_path + " does not match its digest");
    }
  }
  return manifest;
}

}  // namespace zuvo::core::meetings::recording::journal
