#include "core/take_runtime/cleanup_budget.h"

#include <algorithm>
#include <limits>

#include "base/utf.h"
#include "core/dictation/cleanup/blanks.h"

namespace zuvo::core::take_runtime {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kNsPerMs = 1'000'000;

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }
std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
  if (a > kMax - b) return std::nullopt;
  return a + b;
}

bool level_is(std::string_view level, std::string_view name) {
  return base::ascii_iequals(dictation::cleanup::trim_blanks(level), name);
}

struct CloudProfile {
  std::uint64_t base, base_addition, grace, per_minute, level_addition, cap;
};
constexpr CloudProfile kDefaultProfile{0, 20000, 0, 0, 0, 20000};
constexpr CloudProfile kAmiProfile{1000, 3500, 30000, 1500, 2500, 20000};

}  // namespace

std::uint64_t cleanup_level_budget_ms(std::string_view level) {
  if (level_is(level, "standard") || level_is(level, "polished")) return 4900;
  if (level_is(level, "light")) return 2900;
  return kOffBudgetMs;
}

bool cleanup_level_counts(std::string_view level) { return cleanup_level_budget_ms(level) != kOffBudgetMs; }

std::uint64_t cleanup_budget_ms(const ForegroundObservation& o) {
  std::uint64_t budget = cleanup_level_budget_ms(o.level);
  if (o.long_take && budget != kOffBudgetMs) {
    budget = sat_add(budget, std::min<std::uint64_t>(sat_sub(o.audio_ms, 30000) / 60, 10000));
  }
  return sat_add(budget, std::min<std::uint64_t>(o.extra_ms, 10000));
}

ForegroundDecision decide_foreground(const ForegroundObservation& o) {
  ForegroundDecision d;
  d.budget_ms = cleanup_budget_ms(o);
  std::optional<std::uint64_t> deadline;
  if (o.long_take && o.audio_ms > 30000) {
    if (o.late_anchor_at) {
      deadline = checked_add(std::max(*o.late_anchor_at, o.anchor_at), sat_mul(d.budget_ms, kNsPerMs));
    } else {
      deadline = checked_add(o.anchor_at, sat_mul(long_take_wait_ms(o.audio_ms), kNsPerMs));
    }
  } else {
    deadline = checked_add(o.anchor_at, sat_mul(d.budget_ms, kNsPerMs));
  }
  d.deadline_valid = deadline.has_value();
  d.deadline_ns = deadline.value_or(0);

  auto answer = [&d](std::uint8_t cls, std::optional<std::string_view> reason = std::nullopt,
                     std::optional<std::uint64_t> wake_at = std::nullopt) {
    d.decision_class = cls;
    d.reason = reason;
    d.wake_at = wake_at;
    return d;
  };

  if (o.previous_class == 4 || o.authorization_refused) return answer(4, "authorization_refused");
  if (o.previous_class >= 1 && o.previous_class <= 3) return answer(o.previous_class);

  auto outside = [&o](const std::optional<std::uint64_t>& t) { return t && (*t < o.anchor_at || *t > o.now); };
  if (!deadline || o.now < o.anchor_at || outside(o.ready_at) || outside(o.fallback_at) ||
      (o.frame_pending_at && *o.frame_pending_at > o.now)) {
    return answer(3, "invalid_clock");
  }
  const std::uint64_t end = *deadline;
  if (o.frame_pending_at) return answer(0, "frame_pending");
  if (o.ready_at && *o.ready_at < end) return answer(1);

  const bool fallback_in_time = o.fallback_at && o.fallback_allowed && *o.fallback_at < end;
  if (fallback_in_time && level_is(o.level, "off")) {
    const std::uint64_t grace_end = sat_add(*o.fallback_at, 150 * kNsPerMs);
    if (o.now < end && o.now < grace_end) return answer(0, std::nullopt, std::min(end, grace_end));
    return answer(2);
  }
  if (fallback_in_time && o.now >= end) return answer(2);
  if (o.now < end) return answer(0, std::nullopt, end);
  return answer(3, "foreground_deadline");
}

CloudWaitStatus cloud_wait_status(const CloudWaitInput& in) {
  if (in.unusable != 2) return {"not_usable"};
  if (in.answer_started) return {"answer_started"};
  if (in.upload_state > 1) {
    if (in.upload_state != 2 || !in.elapsed_ms) return {"upload_unknown"};
    const CloudProfile& p = level_is(in.profile, "ami") ? kAmiProfile : kDefaultProfile;
    std::uint64_t deadline = sat_add(p.base, p.base_addition);
    deadline = sat_add(deadline, sat_mul(p.per_minute, sat_sub(in.audio_ms, p.grace)) / 60000);
    if (cleanup_level_counts(in.level)) deadline = sat_add(deadline, p.level_addition);
    deadline = std::min(deadline, p.cap);
    if (*in.elapsed_ms < deadline) {
      return {"cloud_has_priority", std::min<std::uint64_t>(deadline - *in.elapsed_ms, 500), deadline, false};
    }
    return {"no_answer", 0, deadline, true};
  }
  if (in.idle_ms < 5000) return {"cloud_has_priority", std::min<std::uint64_t>(5000 - in.idle_ms, 500), 0, false};
  return {"no_progress", 0, 0, true};
}

std::uint64_t long_take_wait_ms(std::uint64_t audio_ms) {
  return std::min<std::uint64_t>(sat_add(audio_ms, 10000), 90000);
}

}  // namespace zuvo::core::take_runtime
