#pragma once
// `Manifest`: the JSON beside a spooled take's audio in "dictation-spool-v1" (`<session>.json`
// beside `<session>.pcm`), saying how to read and replay the audio. Unknown keys are skipped.
// Reading and building the text are pure; writing the file follows the spool's rule. Thread-safe
// for different sessions.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/codec/codec.h"
#include "base/error.h"
#include "core/records/or_null.h"

namespace zuvo::hub::dictation {

struct Manifest {
  std::uint32_t version = 0;
  std::string session;  // upper-case UUID text: also the name of the take's spool files
  std::optional<std::string> take_id;
  // When the take started; none (written as null) when not a finite number.
  core::records::OrNull<double> started_at{};
  std::uint32_t sample_rate = 0;
  core::records::OrNull<std::string> account_scope{};
  core::records::OrNull<std::string> environment{};
  bool requires_local = false;
  core::records::OrNull<std::string> language{};
  core::records::OrNull<std::string> translate_target{};
  core::records::OrNull<std::string> cloud_route{};  // "realtime" or "async"
  std::uint64_t lead_in_bytes = 0;
  bool ended = false;
  bool truncated = false;
  bool discarded = false;

  static constexpr std::string_view record_name = "Manifest";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Manifest::version>("version"),
      base::codec::field<&Manifest::session>("session"),
      base::codec::field<&Manifest::take_id>("take_id", base::codec::nullable),
      base::codec::field<&Manifest::started_at>("started_at"),
      base::codec::field<&Manifest::sample_rate>("sample_rate"),
      base::codec::field<&Manifest::account_scope>("account_scope", base::codec::defaulted),
      base::codec::field<&Manifest::environment>("environment", base::codec::defaulted),
      base::codec::field<&Manifest::requires_local>("requires_local", base::codec::defaulted),
      base::codec::field<&Manifest::language>("language", base::codec::defaulted),
      base::codec::field<&Manifest::translate_target>("translate_target", base::codec::defaulted),
      base::codec::field<&Manifest::cloud_route>("cloud_route", base::codec::defaulted),
      base::codec::field<&Manifest::lead_in_bytes>("lead_in_bytes", base::codec::defaulted),
      base::codec::field<&Manifest::ended>("ended", base::codec::defaulted),
      base::codec::field<&Manifest::truncated>("truncated", base::codec::defaulted),
      base::codec::field<&Manifest::discarded>("discarded", base::codec::defaulted)};
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

inline constexpr std::string_view kSpoolFolderName = "dictation-spool-v1";
// Assumed where a spooled recording has no readable manifest.
inline constexpr std::uint32_t kDefaultSpoolSampleRate = 16000;

// JSON bytes in; the manifest or the reader's error. The session's form is not checked here.
base::codec::CodecResult<Manifest> read_spool_manifest(std::string_view bytes);
// Compact JSON with all fifteen keys in field order.
std::string write_spool_manifest_text(const Manifest& manifest);

// The field position of an object key: 0 to 14, or 15 for a key that names no field.
std::size_t manifest_field_from_key(std::string_view key);

// True for the 36-character hyphenated UUID form with upper-case hex digits.
bool is_canonical_session(std::string_view session);

// Writes `<session>.json` in `spool_folder` through `<session>.json.tmp`, flushed and renamed.
// A session not in the upper-case UUID form fails with "invalid_value" and the message
// "session is not a canonical UUID", before anything is written; file errors as base::atomic_file.
base::Status write_spool_manifest(const std::filesystem::path& spool_folder, const Manifest& manifest);

}  // namespace zuvo::hub::dictation
