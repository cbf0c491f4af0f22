#include "core/meetings/recording/journal_so_far/saved_audio.h"

#include <algorithm>

#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/journal/sha256_stream.h"
#include "core/meetings/recording/journal_so_far/part_stream.h"
#include "os/files/file_io.h"

namespace zuvo::core::meetings::recording::journal_so_far {
namespace {

constexpr std::size_t kClipBufferBytes = 8'192;

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

std::int64_t total_frames(const Manifest& manifest) {
  std::int64_t frames = 0;
  for (const auto& part : manifest.parts) frames += part.frame_count;  // bounded by validation
  return frames;
}

struct ClipRange {
  std::int64_t first = 0;
  std::int64_t end = 0;
};

base::Result<ClipRange> clip_range(const Manifest& manifest, std::int64_t first, std::int64_t count,
                                   std::int64_t max_frames) {
  std::int64_t end = 0;
  if (__builtin_add_overflow(first, count, &end) || count < 1 || first < 0 || count > max_frames ||
      total_frames(manifest) < end) {
    return base::fail("clip_outside_saved_audio", "the clip is empty or beyond the saved audio");
  }
  return ClipRange{first, end};
}

// Streams the parts that overlap the clip, handing `sink` the clip's bytes in order.
base::Status stream_clip(const Manifest& manifest, const std::filesystem::path& folder, ClipRange clip,
                         std::string_view read_error, const std::function<base::Status(std::string_view)>& sink) {
  for (const auto& part : manifest.parts) {
    const std::int64_t start = part.source_start_frame;
    const std::int64_t stop = start + part.frame_count;
    if (start >= clip.end || stop <= clip.first) continue;
    const std::int64_t lo = (std::max(clip.first, start) - start) * 2;
    const std::int64_t hi = (std::min(clip.end, stop) - start) * 2;
    auto streamed = stream_part(folder, part, read_error, [&](std::string_view piece, std::int64_t offset) {
      const std::int64_t from = std::max(lo, offset);
      const std::int64_t to = std::min(hi, offset + static_cast<std::int64_t>(piece.size()));
      if (from >= to) return base::ok();
      return sink(piece.substr(static_cast<std::size_t>(from - offset), static_cast<std::size_t>(to - from)));
    });
    if (!streamed) return streamed;
  }
  return base::ok();
}

}  // namespace

std::optional<SavedAudioExtent> saved_audio_extent(const Manifest& manifest) {
  if (manifest.parts.empty()) return std::nullopt;
  const auto& last = manifest.parts.back();
  std::int64_t frames = 0;
  std::int64_t end_ms = 0;
  if (last.frame_count < 0 || __builtin_add_overflow(last.source_start_frame, last.frame_count, &frames) ||
      __builtin_add_overflow(last.meeting_offset_ms, last.frame_count / journal::kFramesPerMs, &end_ms)) {
    return std::nullopt;
  }
  SavedAudioExtent extent;
  for (const auto& part : manifest.parts) {
    extent.spans.push_back(SavedSpan{part.source_start_frame, part.frame_count, part.meeting_offset_ms});
  }
  extent.saved_ms = frames / journal::kFramesPerMs;
  extent.end_meeting_ms = end_ms;
  return extent;
}

std::string wav_header(std::uint32_t data_bytes) {
  std::string h = "RIFF";
  put_u32(h, data_bytes + 36);
  h += "WAVEfmt ";
  put_u32(h, 16);
  put_u16(h, 1);
  put_u16(h, 1);
  put_u32(h, 16'000);
  put_u32(h, 32'000);
  put_u16(h, 2);
  put_u16(h, 16);
  h += "data";
  put_u32(h, data_bytes);
  return h;
}

base::Status journal_audio_so_far(const Manifest& manifest, const std::filesystem::path& folder,
                                  const std::filesystem::path& output, std::int64_t first, std::int64_t count) {
  if (auto valid = journal::validate_capture_manifest(manifest); !valid) return valid;
  auto clip = clip_range(manifest, first, count, kWavMaxDataBytes / 2);
  if (!clip) return std::unexpected(clip.error());

  auto file = os::open_for_writing(output, os::WriteOpen::create_or_truncate);
  if (!file) return base::fail("clip_unwritable", file.error().message());
  std::string buffer = wav_header(static_cast<std::uint32_t>(2 * count));
  const auto drain = [&]() -> base::Status {
    if (auto err = os::write_fully(*file, buffer)) return base::fail("clip_unwritable", err.message());
    buffer.clear();
    return base::ok();
  };
  auto written = stream_clip(manifest, folder, *clip, "missing_committed_audio", [&](std::string_view bytes) {
    buffer += bytes;
    return buffer.size() >= kClipBufferBytes ? drain() : base::ok();
  });
  if (written) written = drain();
  if (written) {
    if (auto err = os::close_checked(*file)) written = base::fail("clip_unwritable", err.message());
  }
  if (!written) {
    *file = os::File();
    (void)os::remove_file(output);
  }
  return written;
}

base::Result<std::string> journal_clip_wav(const Manifest& manifest, const std::filesystem::path& folder,
                                           std::int64_t first, std::int64_t count) {
  if (auto valid = journal::validate_capture_manifest(manifest); !valid) return std::unexpected(valid.error());
  auto clip = clip_range(manifest, first, count, kClipInMemoryMaxFrames);
  if (!clip) return std::unexpected(clip.error());
  std::string data;
  data.reserve(static_cast<std::size_t>(2 * count));
  auto collected = stream_clip(manifest, folder, *clip, "io_error", [&](std::string_view bytes) {
    data += bytes;
    return base::ok();
  });
  if (!collected) return std::unexpected(collected.error());
  return wav_header(static_cast<std::uint32_t>(data.size())) + data;
}

bool capture_wav_matches(const Manifest& manifest, const std::filesystem::path& wav) {
  if (!journal::validate_capture_manifest(manifest)) return false;
  std::int64_t data_bytes = 0;
  for (const auto& part : manifest.parts) {
    if (__builtin_add_overflow(data_bytes, part.byte_count, &data_bytes)) return false;
  }
  if (data_bytes < 1 || data_bytes > kWavMaxDataBytes) return false;
  auto input = journal::open_capture_input(wav);
  if (!input || input->size != data_bytes + 44) return false;
  auto header = journal::read_capture_chunk(input->file, 44);
  if (!header || *header != wav_header(static_cast<std::uint32_t>(data_bytes))) return false;
  for (const auto& part : manifest.parts) {
    journal::Sha256Stream digest;
    std::int64_t left = part.byte_count;
    while (left > 0) {
      auto piece = journal::read_capture_chunk(
          input->file, static_cast<std::size_t>(std::min<std::int64_t>(left, journal::kReadPieceBytes)));
      if (!piece || piece->empty()) return false;
      digest.update(*piece);
      left -= static_cast<std::int64_t>(piece->size());
    }
    if (digest.hex() != part.sha256) return false;
  }
  return true;
}

}  // namespace zuvo::core::meetings::recording::journal_so_far
