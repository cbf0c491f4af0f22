#pragma once
// The take thread's online circuit breaker: asks the admission rule before a take or a fresh
// line goes online, feeds it how online takes ended, and resets it when the signed-in account
// changes. The breaker clock is seconds since the circuit was made, read from the monotonic
// clock. Used only on the take thread; not thread-safe.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/meetings/recording/online_admission/breaker_rule.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take::online {

using core::meetings::recording::BreakerAnswer;
using core::meetings::recording::BreakerInput;
using core::meetings::recording::BreakerReceipt;
using core::meetings::recording::OnlineBreaker;

inline constexpr std::string_view kCircuitOpenRefusal = "refused: the online circuit is open (earlier failures)";

class OnlineCircuit {
 public:
  // `run_id` is the take thread's run id (the opening record's key).
  OnlineCircuit(std::shared_ptr<os::Clock> clock, std::string run_id);

  // feed_breaker_outcome: runs the rule; on a rule failure the state stays as it was.
  base::Result<BreakerAnswer> feed(const BreakerInput& event);

  // Before admitting: a different account epoch resets the whole breaker and keeps the new one.
  void note_account_epoch(std::uint64_t epoch);

  // Admit for a take: the receipt to keep, or the refusal reason (a rule failure refuses too).
  std::expected<BreakerReceipt, std::string> admit();
  // Admit for the take timer's fresh line; a refusal logs "take=g{id} no fresh line: ...".
  std::optional<BreakerReceipt> admit_fresh_line(std::uint64_t take_id);
  void abandon(const BreakerReceipt& receipt);
  void report(const BreakerReceipt& receipt, std::uint8_t code);
  // The NetworkBack step: logs "network back: the cloud is still held" or "... available".
  void network_back();

  const OnlineBreaker& breaker() const { return breaker_; }
  std::uint64_t account_epoch() const { return epoch_; }
  double clock_seconds() const;

 private:
  std::shared_ptr<os::Clock> clock_;
  std::string run_id_;
  os::SteadyTime created_;
  OnlineBreaker breaker_;
  std::uint64_t epoch_ = 0;
};

}  // namespace zuvo::hub::dictation::take::online
