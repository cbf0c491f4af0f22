#include "hub/dictation/local_rewrite/local_rewrite.h"

#include <array>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace zuvo::hub::dictation {

ClockContext clock_context_from(const CivilTime& now) {
  static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
  const int month = now.month < 1 ? 1 : now.month > 12 ? 12 : now.month;
  const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
  return ClockContext{fmt::format("{} {}, {}", kMonths[static_cast<std::size_t>(month - 1)], now.day, now.year),
                      fmt::format("{}:{:02} {}", hour12, now.minute, now.hour < 12 ? "AM" : "PM")};
}

CivilTime local_civil_time_now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);  // the reentrant form: other threads may read the clock at the same time
  return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

ClockContext clock_context() { return clock_context_from(local_civil_time_now()); }

std::string rewrite_text_locally(const TextRewrite& state, std::string_view text,
                                 const std::function<CivilTime()>& now) {
  const ClockContext clock = clock_context_from(now());
  if (auto rewritten = state.rewrite_text(text, clock)) return std::move(*rewritten);
  return std::string(text);
}

}  // namespace zuvo::hub::dictation
