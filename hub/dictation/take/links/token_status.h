#pragma once
// The two readers of the dictation service token that a take writes into its diagnostics: the
// status line and the clock offset. The token record itself is kept by the dictation runtime;
// here it holds just what the readers use, each part behind its own lock. Thread-safe.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

struct TokenFacts {
  std::uint64_t revision = 0;
  std::optional<os::SteadyTime> expiry;
  std::optional<double> clock_offset_s;  // positive when this PC's clock is behind the service's
};

struct TokenHanded {
  std::uint64_t revision = 0;
  os::SteadyTime at{};
};

struct TokenRecord {
  mutable std::mutex token_mu;   // guards token
  std::optional<TokenFacts> token;
  mutable std::mutex handed_mu;  // guards handed; taken inside token_mu, never the other way
  std::optional<TokenHanded> handed;
};

// The token's clock offset in seconds; none without a token or an offset.
std::optional<double> clock_offset(const TokenRecord& record);

// "token none", or "token r=7 left=90s clock-offset=-3s handed=r6 12s ago" (the last two parts
// only when known); times counted to `now` in whole seconds, never below 0.
std::string token_status_line(const TokenRecord& record, os::SteadyTime now);

}  // namespace zuvo::hub::dictation::take
