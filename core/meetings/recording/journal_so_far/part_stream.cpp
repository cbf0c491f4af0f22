#include "core/meetings/recording/journal_so_far/part_stream.h"

#include <algorithm>
#include <string>

#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/journal/sha256_stream.h"

namespace zuvo::core::meetings::recording::journal_so_far {

base::Status stream_part(const std::filesystem::path& folder, const journal::Part& part, std::string_view read_error,
                         const PieceSink& sink) {
  auto input = journal::open_capture_input(folder / part.relative_path);
  if (!input) return std::unexpected(input.error());
  if (input->size < part.byte_count) return base::fail("missing_committed_audio", part.relative_path + " is short");
  journal::Sha256Stream digest;
  std::int64_t offset = 0;
  while (offset < part.byte_count) {
    const auto want = std::min<std::int64_t>(part.byte_count - offset, journal::kReadPieceBytes);
    auto piece = journal::read_capture_chunk(input->file, static_cast<std::size_t>(want));
    if (!piece) return base::fail(std::string(read_error), piece.error().message);
    if (piece->empty()) return base::fail("missing_committed_audio", part.relative_path + " ends early");
    digest.update(*piece);
    if (auto taken = sink(*piece, offset); !taken) return taken;
    offset += static_cast<std::int64_t>(piece->size());
  }
  if (digest.hex() != part.sha256) {
    return base::fail("capture_checksum_mismatch", part.relative_path + " does not match its digest");
  }
  return base::ok();
}

}  // namespace zuvo::core::meetings::recording::journal_so_far
