#include "desktop/history_windows/history_ids.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/random.h"
#include "base/time.h"
#include "desktop/history/store/uuid_text.h"

namespace zuvo::desktop::history_windows {
namespace {

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::optional<std::string> history_id_upper(std::string_view text) { return history::store::uuid_text_upper(text); }

std::optional<std::string> normalize_history_id(std::string_view text) {
  auto upper = history_id_upper(text);
  if (!upper) return std::nullopt;
  for (char& c : *upper)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return upper;
}

std::optional<std::string> history_id_lower(std::string_view text) { return normalize_history_id(text); }

std::string recording_file_name(std::string_view id) {
  std::string out(id);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out + ".wav";
}

std::string uuid_v4_text(std::array<std::uint8_t, 16>& b) {
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  return fmt::format("{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
                     b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                     b[15]);
}

std::string new_uuid_v4_text() {
  std::array<std::uint8_t, 16> b{};
  base::fill_random(b);
  return uuid_v4_text(b);
}

std::string local_rfc3339_millis(std::int64_t unix_ms, std::int32_t offset_minutes) {
  const std::int32_t offset = std::clamp<std::int32_t>(offset_minutes, -1080, 1080);
  const std::int64_t local = saturating_add(unix_ms, std::int64_t{offset} * 60'000);
  const std::int64_t days = floor_div(local, 86'400'000);
  const std::int64_t in_day = local - days * 86'400'000;
  const auto date = base::civil_from_days(days);
  const char sign = offset < 0 ? '-' : '+';
  const std::int32_t abs_offset = offset < 0 ? -offset : offset;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}{:02}:{:02}", date.year, date.month, date.day,
                     in_day / 3'600'000, in_day / 60'000 % 60, in_day / 1000 % 60, in_day % 1000, sign,
                     abs_offset / 60, abs_offset % 60);
}

std::string format_utc_time_text(std::int64_t unix_ms, bool with_millis) {
  return with_millis ? base::format_rfc3339_ms(unix_ms) : base::format_rfc3339(unix_ms);
}

}  // namespace zuvo::desktop::history_windows
