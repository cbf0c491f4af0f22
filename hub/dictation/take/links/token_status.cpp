#include "hub/dictation/take/links/token_status.h"

#include <chrono>
#include <cstdio>

namespace zuvo::hub::dictation::take {
namespace {

std::uint64_t whole_seconds(os::SteadyTime::duration d) {
  if (d.count() <= 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

std::string signed_whole(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.0f", seconds);
  return buf;
}

}  // namespace

std::optional<double> clock_offset(const TokenRecord& record) {
  std::lock_guard lock(record.token_mu);
  if (!record.token) return std::nullopt;
  return record.token->clock_offset_s;
}

std::string token_status_line(const TokenRecord& record, os::SteadyTime now) {
  std::lock_guard lock(record.token_mu);
  if (!record.token) return "token none";
  const auto& t = *record.token;
  std::string line = "token r=" + std::to_string(t.revision);
  line += t.expiry ? " left=" + std::to_string(whole_seconds(*t.expiry - now)) + "s" : " left=unknown";
  if (t.clock_offset_s) line += " clock-offset=" + signed_whole(*t.clock_offset_s) + "s";
  std::lock_guard handed_lock(record.handed_mu);
  if (record.handed) {
    line += " handed=r" + std::to_string(record.handed->revision) + " " +
            std::to_string(whole_seconds(now - record.handed->at)) + "s ago";
  }
  return line;
}

}  // namespace zuvo::hub::dictation::take
