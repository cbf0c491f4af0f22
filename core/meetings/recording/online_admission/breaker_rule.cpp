#include "core/meetings/recording/online_admission/breaker_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuvo::core::meetings::recording {
namespace {

constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::uint32_t saturating_inc(std::uint32_t v) { return v == kMaxU32 ? v : v + 1; }

// 30 s doubled per earlier opening, at most 300 s.
double backoff_window(std::uint32_t openings) {
  const std::uint32_t doublings = std::min<std::uint32_t>(openings == 0 ? 0 : openings - 1, 4);
  return std::min(30.0 * static_cast<double>(1u << doublings), kBreakerHardWindowSeconds);
}

bool receipt_current(const OnlineBreaker& s, const BreakerReceipt& r, std::uint64_t epoch) {
  if (r.epoch != epoch || r.generation != s.generation) return false;
  return !r.probe || (s.probe_in_flight && s.probe_id == r.probe_id);
}

}  // namespace

double breaker_remaining(const OnlineBreaker& state, const std::string& key, double now) {
  if (!state.open_record) return 0.0;
  const auto& rec = *state.open_record;
  if (rec.key != key || now < rec.opened_at) return rec.window;
  return std::max(0.0, rec.window - (now - rec.opened_at));
}

base::Result<BreakerStep> breaker_rule(const OnlineBreaker& state, const BreakerInput& event,
                                       std::uint64_t account_epoch, const std::string& key, double now) {
  if (!std::isfinite(now) || key.empty() || key.size() > 128) {
    return base::fail("invalid_clock", "the breaker clock or key is out of range");
  }
  if (state.open_record) {
    const auto& rec = *state.open_record;
    if (!std::isfinite(rec.opened_at) || !std::isfinite(rec.window) || rec.window < 0.0 ||
        rec.window > kBreakerHardWindowSeconds || rec.key.empty() || rec.key.size() > 128) {
      return base::fail("invalid_clock", "the stored opening is out of range");
    }
  }

  OnlineBreaker next = state;
  BreakerAnswer answer;
  const auto raise_generation = [&]() -> base::Status {
    if (next.generation == kMaxU64) return base::fail("generation_exhausted", "the breaker generation would wrap");
    ++next.generation;
    return base::ok();
  };
  const auto open = [&](double window, std::uint8_t kind) {
    next.open_record = BreakerOpenRecord{key, now, window, kind};
    next.probe_in_flight = false;
    next.probe_id = 0;
  };

  if (std::holds_alternative<breaker_event::Admit>(event)) {
    if (state.probe_in_flight || breaker_remaining(state, key, now) > 0.0) {
      answer.admission = BreakerAdmission::refused;
    } else if (!state.open_record) {
      answer.admission = BreakerAdmission::admitted;
    } else {
      if (next.probe_counter == kMaxU64) return base::fail("probe_exhausted", "the probe counter would wrap");
      if (auto s = raise_generation(); !s) return std::unexpected(s.error());
      ++next.probe_counter;
      next.probe_in_flight = true;
      next.probe_id = next.probe_counter;
      answer.admission = BreakerAdmission::probe;
      answer.probe_id = next.probe_id;
    }
  } else if (const auto* outcome = std::get_if<breaker_event::Outcome>(&event)) {
    if (receipt_current(state, outcome->receipt, account_epoch)) {
      if (outcome->receipt.probe) {
        next.probe_in_flight = false;
        next.probe_id = 0;
      }
      switch (outcome->code) {
        case 0:
          if (auto s = raise_generation(); !s) return std::unexpected(s.error());
          next.failures = 0;
          next.openings = 0;
          next.open_record.reset();
          next.probe_in_flight = false;
          next.probe_id = 0;
          break;
        case 4:
        case 7:
        case 8:
          next.failures = 0;
          break;
        case 5:
        case 6:
          if (auto s = raise_generation(); !s) return std::unexpected(s.error());
          next.failures = 0;
          open(kBreakerHardWindowSeconds, outcome->code == 5 ? 1 : 2);
          break;
        case 1:
        case 2:
        case 3:
          next.failures = saturating_inc(next.failures);
          if (next.failures >= 2) {
            if (auto s = raise_generation(); !s) return std::unexpected(s.error());
            next.openings = saturating_inc(next.openings);
            open(backoff_window(next.openings), 0);
          }
          break;
        default:
          break;  // not a breaker code: no change
      }
    }
  } else if (const auto* abandoned = std::get_if<breaker_event::Abandoned>(&event)) {
    const auto& r = abandoned->receipt;
    if (r.epoch == account_epoch && r.generation == state.generation && state.probe_in_flight &&
        r.probe_id == state.probe_id) {
      next.probe_in_flight = false;
      next.probe_id = 0;
    }
  } else if (std::holds_alternative<breaker_event::NetworkBack>(event)) {
    if (!state.open_record || state.open_record->kind == 0) {
      if (auto s = raise_generation(); !s) return std::unexpected(s.error());
      next.failures = 0;
      next.open_record.reset();
      next.probe_in_flight = false;
      next.probe_id = 0;
    }
  } else if (std::holds_alternative<breaker_event::FullReset>(event)) {
    if (auto s = raise_generation(); !s) return std::unexpected(s.error());
    next.failures = 0;
    next.openings = 0;
    next.open_record.reset();
    next.probe_in_flight = false;
    next.probe_id = 0;
  }

  answer.epoch = account_epoch;
  answer.generation = next.generation;
  answer.remaining = breaker_remaining(next, key, now);
  answer.closed = answer.remaining <= 0.0;
  answer.kind = next.open_record ? next.open_record->kind : kBreakerNoKind;
  return BreakerStep{std::move(next), answer};
}

}  // namespace zuvo::core::meetings::recording
