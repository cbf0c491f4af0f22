#pragma once
// The dictation spool's files under the History folder's "dictation-spool-v1": `<id>.pcm` (raw
// 16-bit mono audio) and `<id>.json` (the spool manifest), the leftovers a launch finds, and the
// process-wide set of spools still open. Files of one spool are handled by one thread at a time;
// the open set is thread-safe.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hub/dictation/spool/spool_manifest.h"

namespace zuvo::hub::dictation::history {

std::filesystem::path spool_folder(const std::filesystem::path& history_folder);

// Creates `<id>.pcm` (empty) and writes the manifest.
base::Status create_spool(const std::filesystem::path& history_folder, const Manifest& manifest);
base::Status append_spool_audio(const std::filesystem::path& history_folder, std::string_view id,
                                std::span<const std::int16_t> samples);
base::Status rewrite_spool_manifest(const std::filesystem::path& history_folder, const Manifest& manifest);
// The manifest of `id`; none when missing or unreadable.
std::optional<Manifest> read_spool_metadata(const std::filesystem::path& history_folder, std::string_view id);
// The audio after `skip` leading bytes.
base::Result<std::string> read_spooled_audio(const std::filesystem::path& history_folder, std::string_view id,
                                             std::uint64_t skip);
// Removes `<id>.pcm` and `<id>.json`; a missing file is not an error.
base::Status remove_spooled_take(const std::filesystem::path& history_folder, std::string_view id);

enum class LeftoverVerdict : std::uint8_t { settle, recover, attach, keep };
struct SpoolLeftover {
  std::string id;
  std::optional<Manifest> manifest;
  LeftoverVerdict verdict = LeftoverVerdict::keep;
  std::string status;  // with settle and keep
};
// Lists the spool folder, removes staging files ending in ".tmp", and judges each other spool:
// open now → settle "live"; its take already a row → settle "saved"; no audio → settle "empty";
// a manifest naming a row's take → attach; else recover. A missing folder lists nothing.
base::Result<std::vector<SpoolLeftover>> list_spool_leftovers(const std::filesystem::path& history_folder,
                                                              const std::set<std::string>& known_upper_ids);
// "settle:<status>", "recover", "attach" or "keep:<status>".
std::string spool_leftover_text(const SpoolLeftover& leftover);

// The spools open now (upper-case ids), shared by the spool thread and the launch pass.
void spool_mark_open(std::string_view id);
void spool_mark_closed(std::string_view id);
std::set<std::string> open_spool_ids();

// A mono 16-bit PCM WAV file of the samples.
std::string wav_from_pcm16(std::string_view pcm, std::uint32_t sample_rate);

}  // namespace zuvo::hub::dictation::history
