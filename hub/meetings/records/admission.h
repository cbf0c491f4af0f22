#pragma once
// `Admission`: the record that one meeting of this PC was admitted to the signed-in account's
// meeting library, one file per meeting in the `account-meetings` folder. All ten keys required;
// unknown keys skipped; written pretty with every key in field order. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/codec/codec.h"
#include "base/error.h"

namespace zuvo::hub::meetings {

struct Admission {
  std::string meeting_id;       // UUID text, written in lower case
  std::string library;          // "account" or "pending"
  std::string account_id;
  std::string meetings_epoch;   // decimal text
  std::string analytics_epoch;  // decimal text
  std::int64_t started_at_ms = 0;
  std::string display_time_zone;
  std::string title;
  std::string source;           // "room", "call" or "import"
  std::string capture_origin;   // "import" for imports, else "direct"

  static constexpr std::string_view record_name = "Admission";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Admission::meeting_id>("meetingId"),
      base::codec::field<&Admission::library>("library"),
      base::codec::field<&Admission::account_id>("accountId"),
      base::codec::field<&Admission::meetings_epoch>("meetingsEpoch"),
      base::codec::field<&Admission::analytics_epoch>("analyticsEpoch"),
      base::codec::field<&Admission::started_at_ms>("startedAtMs"),
      base::codec::field<&Admission::display_time_zone>("displayTimeZone"),
      base::codec::field<&Admission::title>("title"),
      base::codec::field<&Admission::source>("source"),
      base::codec::field<&Admission::capture_origin>("captureOrigin")};
  friend bool operator==(const Admission&, const Admission&) = default;
};

// JSON bytes in; the admission or the reader's error. The texts are not checked against the
// values the writer puts in, nor is the identifier's case folded.
base::codec::CodecResult<Admission> read_admission(std::string_view bytes);
// Pretty JSON, all ten keys in field order.
std::string write_admission(const Admission& admission);

// "capture-<meeting id in ASCII lower case>.json"; an identifier that is not UUID text fails with
// "invalid_uuid", so that no identifier can name a file outside the folder.
base::Result<std::string> admission_file_name(std::string_view meeting_id);

// The field position of an object key (0 to 9); none for a key that names no field.
std::optional<std::size_t> admission_field_from_key(std::string_view key);

}  // namespace zuvo::hub::meetings
