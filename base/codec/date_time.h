#pragma once
// Date-time fields: an instant with its offset from UTC, written in JSON as RFC 3339 text
// ("2024-05-23T10:00:00Z", "2024-05-23T12:00:00+02:00"). Read by `base::parse_rfc3339`; text
// that is not such a date-time fails with the parser's reason; a non-string fails as an invalid
// type expecting "an RFC 3339 formatted date and time string". Pure and thread-safe.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::base::codec {

struct DateTime {
  std::int64_t unix_ms = 0;        // the instant, milliseconds since the Unix epoch
  std::int32_t offset_minutes = 0;  // the offset from UTC it was written with

  // The same instant compares equal whatever its offset.
  friend bool operator==(const DateTime& a, const DateTime& b) { return a.unix_ms == b.unix_ms; }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.unix_ms <=> b.unix_ms; }
};

inline constexpr std::string_view kDateTimeExpected = "an RFC 3339 formatted date and time string";

// The text or the parser's reason.
std::expected<DateTime, std::string> parse_date_time(std::string_view text);
// Local time at the value's offset, milliseconds only when there are any: "…T12:00:00+02:00".
std::string format_date_time(const DateTime& v);

bool read_date_time_field(JsonReader& r, DateTime& out);
bool read_date_time_value(const BodyValue& v, DateTime& out, ValueCtx& ctx);

template <>
struct Codec<DateTime> {
  static bool read(JsonReader& r, DateTime& v) { return read_date_time_field(r, v); }
  static bool read_value(const BodyValue& b, DateTime& v, ValueCtx& c) { return read_date_time_value(b, v, c); }
  static void write(JsonWriter& w, const DateTime& v) { w.string(format_date_time(v)); }
};

}  // namespace zuvo::base::codec
