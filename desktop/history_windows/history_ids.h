#pragma once
// Entry ids, recording file names and the time texts of history entries. Pure and thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::history_windows {

// The lower-case form of a 36-character hyphenated UUID text (either case), else none.
std::optional<std::string> normalize_history_id(std::string_view text);
std::optional<std::string> history_id_lower(std::string_view text);
// The upper-case form, else none.
std::optional<std::string> history_id_upper(std::string_view text);

// Any id text with its ASCII letters raised, then ".wav".
std::string recording_file_name(std::string_view id);

// Sets the version-4 and variant bits in `bytes` and writes them as a lower-case UUID text.
std::string uuid_v4_text(std::array<std::uint8_t, 16>& bytes);
// A fresh random version-4 id, lower case.
std::string new_uuid_v4_text();

// RFC 3339 local time with milliseconds and a numeric offset ("+00:00", never "Z"); the offset in
// minutes east of UTC is clamped to -1080..1080.
std::string local_rfc3339_millis(std::int64_t unix_ms, std::int32_t offset_minutes);
inline std::string format_local_time_ms(std::int64_t unix_ms, std::int32_t offset_minutes) {
  return local_rfc3339_millis(unix_ms, offset_minutes);
}
// RFC 3339 in UTC with "Z", with or without milliseconds.
std::string format_utc_time_text(std::int64_t unix_ms, bool with_millis);

}  // namespace zuvo::desktop::history_windows
