#pragma once
// Streams the whole committed audio of one part through its digest, handing each piece (at most
// 65,536 bytes) to `sink`, then checks the digest ("capture_checksum_mismatch"). A file shorter
// than the part, or one that ends early: "missing_committed_audio"; a failed read: `read_error`.
// `sink` gets the piece and its byte offset in the part; its failure ends the stream.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/error.h"
#include "core/meetings/recording/journal/capture_records.h"

namespace zuvo::core::meetings::recording::journal_so_far {

using PieceSink = std::function<base::Status(std::string_view piece, std::int64_t offset)>;

base::Status stream_part(const std::filesystem::path& folder, const journal::Part& part, std::string_view read_error,
                         const PieceSink& sink);

}  // namespace zuvo::core::meetings::recording::journal_so_far
