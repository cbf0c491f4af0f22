#include "base/time.h"

#include <algorithm>

#include <fmt/format.h>

namespace zuvo::base {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && is_leap(y)) ? 29 : kDays[m - 1];
}

std::string format(std::int64_t ms, bool with_fraction) {
  // 0000-01-01T00:00:00Z .. 9999-12-31T23:59:59.999Z
  constexpr std::int64_t kMin = -62'167'219'200'000;
  constexpr std::int64_t kMax = 253'402'300'799'999;
  ms = std::clamp(ms, kMin, kMax);
  const std::int64_t days = floor_div(ms, kMsPerDay);
  const std::int64_t in_day = ms - days * kMsPerDay;
  const CivilDate d = civil_from_days(days);
  const std::int64_t secs = in_day / 1000;
  const std::string base = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", d.year, d.month, d.day,
                                       secs / 3600, secs / 60 % 60, secs % 60);
  return with_fraction ? fmt::format("{}.{:03}Z", base, in_day % 1000) : base + "Z";
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Reads exactly `n` ASCII digits.
  bool digits(std::size_t n, int& out) {
    if (pos_ + n > text_.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    pos_ += n;
    out = v;
    return true;
  }
  bool one_of(std::string_view chars, char& out) {
    if (pos_ >= text_.size() || chars.find(text_[pos_]) == std::string_view::npos) return false;
    out = text_[pos_++];
    return true;
  }
  bool literal(char c) {
    char got;
    return one_of(std::string_view(&c, 1), got);
  }
  bool peek_digit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool at_end() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Howard Hinnant's days_from_civil.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

std::int64_t unix_ms(std::chrono::system_clock::time_point t) {
  return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::int64_t unix_ms_now() { return unix_ms(std::chrono::system_clock::now()); }

std::chrono::system_clock::time_point from_unix_ms(std::int64_t ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

std::string format_rfc3339_ms(std::int64_t ms) { return format(ms, true); }
std::string format_rfc3339(std::int64_t ms) { return format(ms, false); }

Result<std::int64_t> parse_rfc3339(std::string_view text) {
  const auto bad = [&](const char* why) { return fail("invalid_timestamp", why); };
  Reader r(text);
  int year, month, day, hour, minute, second;
  char sep;
  if (!r.digits(4, year) || !r.literal('-') || !r.digits(2, month) || !r.literal('-') || !r.digits(2, day)) {
    return bad("malformed date");
  }
  if (!r.one_of("Tt", sep)) return bad("expected T");
  if (!r.digits(2, hour) || !r.literal(':') || !r.digits(2, minute) || !r.literal(':') || !r.digits(2, second)) {
    return bad("malformed time");
  }
  int fraction_ms = 0;
  if (r.literal('.')) {
    int count = 0;
    while (r.peek_digit()) {
      int d = 0;
      r.digits(1, d);
      if (++count <= 3) fraction_ms = fraction_ms * 10 + d;
    }
    if (count == 0 || count > 9) return bad("malformed fraction");
    for (int i = count; i < 3; ++i) fraction_ms *= 10;
  }
  int offset_minutes = 0;
  char zone;
  if (!r.one_of("Zz+-", zone)) return bad("missing offset");
  if (zone == '+' || zone == '-') {
    int oh, om;
    if (!r.digits(2, oh) || !r.literal(':') || !r.digits(2, om)) return bad("malformed offset");
    if (oh > 23 || om > 59) return bad("offset out of range");
    offset_minutes = (zone == '-' ? -1 : 1) * (oh * 60 + om);
  }
  if (!r.at_end()) return bad("trailing characters");
  if (month < 1 || month > 12) return bad("month out of range");
  if (day < 1 || static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month))) {
    return bad("day out of range");
  }
  if (hour > 23 || minute > 59 || second > 60) return bad("time out of range");

  const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const std::int64_t local_minute = days * 1440 + hour * 60 + minute;
  const std::int64_t utc_minute = local_minute - offset_minutes;
  if (second == 60) {
    // A leap second is inserted at the end of a UTC day; Unix time has no room for it, so it is
    // held at the last millisecond of 23:59:59, keeping the order with its neighbours.
    if (floor_div(utc_minute, 1440) * 1440 + 1439 != utc_minute) return bad("leap second not at 23:59 UTC");
    return utc_minute * 60'000 + 59'999;
  }
  return utc_minute * 60'000 + second * 1000 + fraction_ms;
}

}  // namespace zuvo::base
