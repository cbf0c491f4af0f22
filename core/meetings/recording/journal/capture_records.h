#pragma once
// The records of a capture journal (one folder per recorded track): the audio `Part`, the sealed
// head `Manifest`, the open head `DiskCheckpoint`, one metadata line `MetadataDelta`, the
// `Version` first look at a head and the `ProtectedEnvelope` that may stand in a head's place.
// Reading goes through the record codec (members in any order, unknown members skipped, a
// repeated or missing member fails, only whitespace after the object); writing is capture_text.h.
// Pure and thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"
#include "base/error.h"

namespace zuvo::core::meetings::recording::journal {

inline constexpr std::int64_t kFramesPerMs = 16;
inline constexpr std::int64_t kFramesPerSecond = 16'000;
inline constexpr std::int64_t kPartMaxBytes = 960'000;
inline constexpr std::int64_t kPartMaxFrames = kPartMaxBytes / 2;
inline constexpr std::int64_t kHeadMaxBytes = 16'777'216;
inline constexpr std::size_t kMetadataLineMaxBytes = 65'536;  // line feed included
inline constexpr std::size_t kReadPieceBytes = 65'536;

inline constexpr std::string_view kHeadFile = "capture.json";
inline constexpr std::string_view kHeadTempFile = ".capture.json.tmp";
inline constexpr std::string_view kMetadataFile = "capture-metadata.jsonl";
inline constexpr std::string_view kProtectedProfile = "zuvo.native-meeting.1";

enum class PartUploadState : std::uint8_t {
  pending,
  submitted,
  running,
  succeeded,
  retryable_failed,
  terminal_failed,
  cancelled,
  skipped,
};

struct Part {
  std::int64_t sequence = 0;
  std::int64_t source_start_frame = 0;
  std::int64_t frame_count = 0;
  std::int64_t meeting_offset_ms = 0;
  std::string relative_path;
  std::int64_t byte_count = 0;
  std::string sha256;
  PartUploadState upload = PartUploadState::pending;

  friend bool operator==(const Part&, const Part&) = default;

  static constexpr std::string_view record_name = "Part";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Part::sequence>("sequence"),
      base::codec::field<&Part::source_start_frame>("sourceStartFrame"),
      base::codec::field<&Part::frame_count>("frameCount"),
      base::codec::field<&Part::meeting_offset_ms>("meetingOffsetMs"),
      base::codec::field<&Part::relative_path>("relativePath"),
      base::codec::field<&Part::byte_count>("byteCount"),
      base::codec::field<&Part::sha256>("sha256"),
      base::codec::field<&Part::upload>("upload")};
};

// A capture in memory, open or sealed; also the sealed form of `capture.json` (schema version 1).
struct Manifest {
  std::int64_t schema_version = 1;
  std::string track_id;
  bool sealed = false;
  std::vector<Part> parts;
  std::vector<double> waveform;  // one value per second of audio, 0..1

  friend bool operator==(const Manifest&, const Manifest&) = default;

  static constexpr std::string_view record_name = "Manifest";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Manifest::schema_version>("schemaVersion"),
      base::codec::field<&Manifest::track_id>("trackID"),
      base::codec::field<&Manifest::sealed>("sealed"),
      base::codec::field<&Manifest::parts>("parts"),
      base::codec::field<&Manifest::waveform>("waveform")};
};

// The open form of `capture.json` (schema version 2): names the committed prefix of the log.
struct DiskCheckpoint {
  std::int64_t schema_version = 2;
  std::string track_id;
  bool sealed = false;
  std::int64_t metadata_bytes = 0;
  std::string metadata_sha256;

  static constexpr std::string_view record_name = "DiskCheckpoint";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      base::codec::field<&DiskCheckpoint::schema_version>("schemaVersion"),
      base::codec::field<&DiskCheckpoint::track_id>("trackID"),
      base::codec::field<&DiskCheckpoint::sealed>("sealed"),
      base::codec::field<&DiskCheckpoint::metadata_bytes>("metadataBytes"),
      base::codec::field<&DiskCheckpoint::metadata_sha256>("metadataSHA256")};
};

// One line of `capture-metadata.jsonl`: the last part when it changed, and the new waveform values.
struct MetadataDelta {
  std::optional<Part> part;
  std::vector<double> waveform;

  static constexpr std::string_view record_name = "MetadataDelta";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields =
      std::tuple{base::codec::field<&MetadataDelta::part>("part", base::codec::defaulted),
                 base::codec::field<&MetadataDelta::waveform>("waveform")};
};

struct Version {
  std::int64_t schema_version = 0;

  static constexpr std::string_view record_name = "Version";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{base::codec::field<&Version::schema_version>("schemaVersion")};
};

struct ProtectedEnvelope {
  std::string profile;
  std::string meeting_id;
  std::string owner;
  std::string actor;
  std::string session;
  std::string role;
  std::string coordinate;
  std::string ciphertext;

  static constexpr std::string_view record_name = "ProtectedEnvelope";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      base::codec::field<&ProtectedEnvelope::profile>("profile"),
      base::codec::field<&ProtectedEnvelope::meeting_id>("meetingID"),
      base::codec::field<&ProtectedEnvelope::owner>("owner"),
      base::codec::field<&ProtectedEnvelope::actor>("actor"),
      base::codec::field<&ProtectedEnvelope::session>("session"),
      base::codec::field<&ProtectedEnvelope::role>("role"),
      base::codec::field<&ProtectedEnvelope::coordinate>("coordinate"),
      base::codec::field<&ProtectedEnvelope::ciphertext>("ciphertext")};
};

// "part-" + the sequence zero-padded to six digits + ".pcm".
std::string part_file_name(std::int64_t sequence);

// One capture record from a whole JSON text; the failure's detail is for logs only.
template <class T>
base::codec::CodecResult<T> read_capture_record_json(std::string_view text) {
  return base::codec::read_json_text<T>(text);
}

// The whole text of a sealed `capture.json` as one `Manifest`; any failure is
// "capture_metadata_undecodable".
base::Result<Manifest> read_sealed_capture_head(std::string_view text);

// True when `text` reads as a `ProtectedEnvelope` of the native meeting profile whose ciphertext
// is standard base64 (with padding).
bool is_protected_capture(std::string_view text);

}  // namespace zuvo::core::meetings::recording::journal

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::meetings::recording::journal::PartUploadState> {
  static constexpr std::array<std::string_view, 8> spellings = {
      "pending", "submitted", "running", "succeeded", "retryable_failed", "terminal_failed", "cancelled", "skipped"};
};

// Only a JSON string names an upload state (not the {"name": null} form of other enumerations).
template <>
struct Codec<core::meetings::recording::journal::PartUploadState> {
  using E = core::meetings::recording::journal::PartUploadState;
  static bool read(JsonReader& r, E& v) {
    int variant = 0;
    if (!read_enum_identifier(r, enum_spec<E>(), variant)) return false;
    v = static_cast<E>(variant);
    return true;
  }
  static bool read_value(const BodyValue& b, E& v, ValueCtx& c) {
    int variant = 0;
    if (!read_enum_identifier_value(b, enum_spec<E>(), variant, c)) return false;
    v = static_cast<E>(variant);
    return true;
  }
  static void write(JsonWriter& w, E v) { w.string(EnumTraits<E>::spellings[static_cast<std::size_t>(v)]); }
};

}  // namespace zuvo::base::codec
