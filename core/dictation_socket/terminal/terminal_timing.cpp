#include "core/dictation_socket/terminal/terminal_timing.h"

#include <algorithm>
#include <cmath>

namespace zuvo::core::dictation_socket {

WaitPlan final_wait_plan(const FinalWaitBudget& budget, double elapsed) {
  if (budget.mode == 1) return wait_plan::Expired{};
  if (budget.mode != 0) {
    if (std::isfinite(elapsed) && budget.fixed - elapsed > 0) return wait_plan::Wait{budget.fixed - elapsed};
    return wait_plan::Expired{};
  }
  // A NaN remainder is not above 0 either.
  const double remaining = budget.total - elapsed;
  if (!std::isfinite(elapsed) || !(remaining > 0)) return wait_plan::Expired{};
  const double margin = std::clamp(budget.total * 0.2, 5.0, 30.0);
  if (remaining - margin > 0) return wait_plan::Wait{remaining - margin};
  return wait_plan::FinalStretch{std::min(remaining, 10.0), std::clamp(remaining, 0.25, 5.0)};
}

StopTiming stop_timing_check(double now, std::optional<double> deadline, std::optional<double> grace_from,
                             std::optional<double> window_from) {
  if (grace_from && now >= *grace_from + 8) return {false, 2};
  StopTiming t;
  t.status = !grace_from && deadline && now >= *deadline ? 1 : 0;
  if (window_from) {
    const double since = now - *window_from;
    t.in_window = since >= 0 && since <= 30;
  }
  return t;
}

}  // namespace zuvo::core::dictation_socket
