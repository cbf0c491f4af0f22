#pragma once
// A UUID (RFC 9562) as 16 bytes. Text form: the 36-character 8-4-4-4-12 layout; parsing takes
// either hex case, formatting writes lower case. Generation is thread-safe.

#include <array>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::base {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Fails with "invalid_uuid" on anything but the canonical 36-character form.
  static Result<Uuid> parse(std::string_view text);
  // Random (version 4).
  static Uuid v4();
  // Unix-time ordered (version 7): 48-bit milliseconds, then random bits, from one process-wide
  // UuidV7Generator, so ids of one process are strictly increasing.
  static Uuid v7();
  static Uuid v7(std::chrono::system_clock::time_point now);

  std::string to_string() const;
  int version() const { return bytes[6] >> 4; }
  bool is_nil() const;
  // The 48-bit timestamp of a version 7 id.
  std::int64_t v7_unix_ms() const;

  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

// Version 7 ids that are strictly increasing across calls, also for calls in the same
// millisecond or after the clock stepped back (the last timestamp is then kept). Thread-safe.
class UuidV7Generator {
 public:
  Uuid next(std::chrono::system_clock::time_point now);

 private:
  std::mutex mutex_;
  std::int64_t last_ms_ = -1;
  std::uint16_t rand_a_ = 0;  // 12 bits
  std::uint64_t rand_b_ = 0;  // 62 bits
};

}  // namespace zuvo::base

template <>
struct std::hash<zuvo::base::Uuid> {
  std::size_t operator()(const zuvo::base::Uuid& u) const noexcept;
};
