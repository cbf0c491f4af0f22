#include "dictation-runtime/dictation_socket_control/control_batch.h"

#include <limits>
#include <mutex>
#include <utility>

namespace zuvo::dictation_runtime {
namespace {

std::optional<EffectBatch> batch_of(ControlOutcome& outcome) {
  if (outcome.effects.empty() && outcome.notices.empty()) return std::nullopt;
  return EffectBatch{std::move(outcome.effects), std::move(outcome.notices)};
}

}  // namespace

ControlNow control_now(const os::Clock& clock) {
  using namespace std::chrono;
  const auto mono = clock.monotonic_now().time_since_epoch();
  const auto ns = duration_cast<nanoseconds>(mono).count();
  return ControlNow{duration<double>(mono).count(), duration<double>(clock.wall_now().time_since_epoch()).count(),
                    ns < 0 ? 0 : static_cast<std::uint64_t>(ns)};
}

std::optional<EffectBatch> take_control_batch(SocketControl& control) {
  std::optional<EffectBatch> batch;
  {
    std::lock_guard lock(control.mutex);
    ControlOutcome outcome = build_outcome(control.record);
    batch = batch_of(outcome);
  }
  control.record.driver_wake->signal();
  return batch;
}

ObserveAnswer observe_control(SocketControl& control, ControlEvent input, const ControlNow& now) {
  ObserveAnswer answer;
  const auto* arriving = std::get_if<event::MessageAvailable>(&input);
  const std::optional<std::uint64_t> number = arriving ? std::optional(arriving->sequence) : std::nullopt;
  {
    std::lock_guard lock(control.mutex);
    ControlRecord& record = control.record;
    if (record.runtime_closed) {
      answer.refused = "runtime_closed";
    } else {
      dispatch_event(record, std::move(input), now);
      if (number) answer.wants_number = record.admitted_messages.contains(*number);
      ControlOutcome outcome = build_outcome(record);
      answer.batch = batch_of(outcome);
    }
  }
  control.record.driver_wake->signal();
  return answer;
}

SocketControlObserver::SocketControlObserver(std::shared_ptr<SocketControl> control, std::shared_ptr<os::Clock> clock)
    : control_(std::move(control)), clock_(clock ? std::move(clock) : os::make_real_clock()) {}

ObserveAnswer SocketControlObserver::observe(ControlEvent input) {
  return observe_control(*control_, std::move(input), control_now(*clock_));
}

BatchWait wait_control_batch(SocketControl& control, std::uint64_t position, std::chrono::milliseconds limit) {
  DriverWake& wake = *control.record.driver_wake;
  std::uint64_t reached = position;
  {
    std::unique_lock lock(wake.mutex);
    if (wake.closed) return {BatchWaitKind::closed, std::nullopt, position};
    if (wake.waiter_present) return {BatchWaitKind::nothing_yet, std::nullopt, position};
    wake.waiter_present = true;
    wake.condition.wait_for(lock, limit, [&] { return wake.closed || wake.generation != position; });
    wake.waiter_present = false;
    if (wake.closed) return {BatchWaitKind::closed, std::nullopt, position};
    if (wake.generation == position) return {BatchWaitKind::nothing_yet, std::nullopt, position};
    reached = wake.generation;
  }
  std::optional<EffectBatch> batch;
  {
    std::lock_guard lock(control.mutex);
    if (control.record.shut_down) return {BatchWaitKind::shutting_down, std::nullopt, reached};
    ControlOutcome outcome = build_outcome(control.record);
    batch = batch_of(outcome);
  }
  wake.signal();
  if (!batch) return {BatchWaitKind::nothing_yet, std::nullopt, reached};
  return {BatchWaitKind::batch, std::move(batch), reached};
}

}  // namespace zuvo::dictation_runtime
