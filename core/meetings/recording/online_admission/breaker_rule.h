#pragma once
// The online admission rule: a circuit breaker over cloud attempts with a back-off of
// 30 s doubling to at most 300 s, a single probe once an opening has run out, and hard
// openings of 300 s that a returning network does not lift. The rule is a pure function of
// (state, event, epoch, key, now); callers keep the state. Thread-safe (no shared state).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/error.h"

namespace zuvo::core::meetings::recording {

inline constexpr double kBreakerHardWindowSeconds = 300.0;
inline constexpr std::uint8_t kBreakerNoKind = 255;

struct BreakerOpenRecord {
  std::string key;          // the run that opened it, 1 to 128 bytes
  double opened_at = 0.0;   // seconds on the caller's breaker clock
  double window = 0.0;      // 0 to 300 seconds
  std::uint8_t kind = 0;    // 0 repeated failures, 1 and 2 hard refusals (codes 5 and 6)

  friend bool operator==(const BreakerOpenRecord&, const BreakerOpenRecord&) = default;
};

struct OnlineBreaker {
  bool probe_in_flight = false;
  std::uint64_t probe_id = 0;
  std::optional<BreakerOpenRecord> open_record;
  std::uint64_t generation = 0;
  std::uint64_t probe_counter = 0;
  std::uint32_t failures = 0;  // saturating
  std::uint32_t openings = 0;  // saturating

  friend bool operator==(const OnlineBreaker&, const OnlineBreaker&) = default;
};

// What an admitted attempt keeps to report its end with.
struct BreakerReceipt {
  std::uint64_t epoch = 0;
  std::uint64_t generation = 0;
  bool probe = false;
  std::uint64_t probe_id = 0;

  friend bool operator==(const BreakerReceipt&, const BreakerReceipt&) = default;
};

namespace breaker_event {
struct Admit {};
struct Outcome {
  BreakerReceipt receipt;
  std::uint8_t code = 0;  // 0 success; 1-3 counted failures; 4, 7, 8 neutral; 5, 6 hard refusals
};
struct Abandoned {
  BreakerReceipt receipt;
};
struct NetworkBack {};
struct FullReset {};
struct Query {};
}  // namespace breaker_event

using BreakerInput = std::variant<breaker_event::Admit, breaker_event::Outcome, breaker_event::Abandoned,
                                  breaker_event::NetworkBack, breaker_event::FullReset, breaker_event::Query>;

enum class BreakerAdmission : std::uint8_t { admitted = 0, probe = 1, refused = 2 };

struct BreakerAnswer {
  BreakerAdmission admission = BreakerAdmission::refused;  // meaningful for Admit only
  std::uint64_t probe_id = 0;                              // with `probe`
  std::uint64_t epoch = 0;
  std::uint64_t generation = 0;
  double remaining = 0.0;  // seconds the circuit stays open
  bool closed = true;      // remaining is 0
  std::uint8_t kind = kBreakerNoKind;

  // The receipt an admitted attempt keeps.
  BreakerReceipt receipt() const { return {epoch, generation, admission == BreakerAdmission::probe, probe_id}; }
};

struct BreakerStep {
  OnlineBreaker state;
  BreakerAnswer answer;
};

// Seconds the open record still holds at `now`: the full window for another run's key or a
// clock before the opening, 0 without a record.
double breaker_remaining(const OnlineBreaker& state, const std::string& key, double now);

// Applies one event. Fails with "invalid_clock" (a time not finite, a window outside 0-300 s, a
// key outside 1-128 bytes), "generation_exhausted" or "probe_exhausted" (a counter would wrap);
// the caller then keeps its old state.
base::Result<BreakerStep> breaker_rule(const OnlineBreaker& state, const BreakerInput& event,
                                       std::uint64_t account_epoch, const std::string& key, double now);

}  // namespace zuvo::core::meetings::recording
