#pragma once
// Unix milliseconds and RFC 3339 text. Pure and thread-safe (the *_now calls read the system clock).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::base {

// Milliseconds since 1970-01-01T00:00:00Z, rounded toward the past.
std::int64_t unix_ms(std::chrono::system_clock::time_point t);
std::int64_t unix_ms_now();
std::chrono::system_clock::time_point from_unix_ms(std::int64_t ms);

// "2024-05-01T12:00:00.123Z". Years outside 0000..9999 are clamped to that range.
std::string format_rfc3339_ms(std::int64_t unix_ms);
// "2024-05-01T12:00:00Z": the fraction is dropped (the time rounded toward the past).
std::string format_rfc3339(std::int64_t unix_ms);

// Strict RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", "T" and "Z" in
// either case, 1 to 9 fraction digits (cut to milliseconds toward the past). A leap second
// (":60") is taken only at 23:59 UTC and reads as 23:59:59.999. Anything else fails with
// "invalid_timestamp". Returns Unix milliseconds.
Result<std::int64_t> parse_rfc3339(std::string_view text);

// Civil-date arithmetic on the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};
CivilDate civil_from_days(std::int64_t days);

}  // namespace zuvo::base
