#include "hub/dictation/take/online/online_circuit.h"

#include <chrono>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take::online {

namespace rec = core::meetings::recording;

OnlineCircuit::OnlineCircuit(std::shared_ptr<os::Clock> clock, std::string run_id)
    : clock_(std::move(clock)), run_id_(std::move(run_id)), created_(clock_->monotonic_now()) {}

double OnlineCircuit::clock_seconds() const {
  return std::chrono::duration<double>(clock_->monotonic_now() - created_).count();
}

base::Result<BreakerAnswer> OnlineCircuit::feed(const BreakerInput& event) {
  auto step = rec::breaker_rule(breaker_, event, epoch_, run_id_, clock_seconds());
  if (!step) return std::unexpected(step.error());
  breaker_ = std::move(step->state);
  return step->answer;
}

void OnlineCircuit::note_account_epoch(std::uint64_t epoch) {
  if (epoch == epoch_) return;
  breaker_ = OnlineBreaker{};
  epoch_ = epoch;
}

std::expected<BreakerReceipt, std::string> OnlineCircuit::admit() {
  auto answer = feed(rec::breaker_event::Admit{});
  if (!answer || answer->admission == rec::BreakerAdmission::refused) {
    return std::unexpected(std::string(kCircuitOpenRefusal));
  }
  return answer->receipt();
}

std::optional<BreakerReceipt> OnlineCircuit::admit_fresh_line(std::uint64_t take_id) {
  auto receipt = admit();
  if (!receipt) {
    platform::stage_log_write("online take", "take=g" + std::to_string(take_id) + " no fresh line: the circuit is open");
    return std::nullopt;
  }
  return *receipt;
}

void OnlineCircuit::abandon(const BreakerReceipt& receipt) { (void)feed(rec::breaker_event::Abandoned{receipt}); }

void OnlineCircuit::report(const BreakerReceipt& receipt, std::uint8_t code) {
  (void)feed(rec::breaker_event::Outcome{receipt, code});
}

void OnlineCircuit::network_back() {
  auto answer = feed(rec::breaker_event::NetworkBack{});
  const bool held = answer && answer->remaining > 0.0;
  platform::stage_log_write("online take", std::string("network back: the cloud is ") + (held ? "still held" : "available"));
}

}  // namespace zuvo::hub::dictation::take::online
