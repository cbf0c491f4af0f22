#pragma once
// How long the socket control and the phone link wait for a take's terminal, and where a stop
// stands against its deadline, grace and window. Times in seconds. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <variant>

namespace zuvo::core::dictation_socket {

struct FinalWaitBudget {
  double total = 0;
  double fixed = 0;
  std::uint8_t mode = 0;  // 0 budgeted by total, 1 no wait, other: the fixed wait
};

namespace wait_plan {
struct Wait {
  double seconds = 0;
  friend bool operator==(const Wait&, const Wait&) = default;
};
struct FinalStretch {
  double wait = 0;
  double poll = 0;
  friend bool operator==(const FinalStretch&, const FinalStretch&) = default;
};
struct Expired {
  friend bool operator==(const Expired&, const Expired&) = default;
};
}  // namespace wait_plan

using WaitPlan = std::variant<wait_plan::Wait, wait_plan::FinalStretch, wait_plan::Expired>;

// Mode 0: wait until a margin (20% of the total, 5 to 30 s) before the end, then the final
// stretch: at most 10 s, polling every 0.25 to 5 s. Mode 1: expired. Else the fixed wait.
WaitPlan final_wait_plan(const FinalWaitBudget& budget, double elapsed);

struct StopTiming {
  bool in_window = false;   // 0 to 30 s after window_from
  std::uint8_t status = 0;  // 0 in time, 1 deadline passed (no grace), 2 grace of 8 s over
  friend bool operator==(const StopTiming&, const StopTiming&) = default;
};

StopTiming stop_timing_check(double now, std::optional<double> deadline, std::optional<double> grace_from,
                             std::optional<double> window_from);

}  // namespace zuvo::core::dictation_socket
