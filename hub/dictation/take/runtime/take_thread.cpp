#include "hub/dictation/take/runtime/take_thread.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "hub/agent/thread_guard.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr auto kPassWait = std::chrono::milliseconds(100);

template <class Map>
void count_unfinished(const Map& map, TakeStepHandlers& handlers, std::uint64_t& count) {
  for (const auto& [id, entry] : map) {
    if (!handlers.is_ask_take(id)) ++count;
  }
}

template <class Map>
void collect_ids(const Map& map, std::set<TakeId>& ids) {
  for (const auto& [id, entry] : map) ids.insert(id);
}

bool is_busy(const TakeThreadState& s) {
  return !s.live_takes.empty() || !s.pending_deliveries.empty() || !s.takes_finishing_on_this_pc.empty() ||
         !s.takes_in_local_cleanup.empty() || !s.translating_takes.empty() || !s.composer_takes.empty() ||
         !s.unsent_takes.empty();
}

// A step failed: every take that was waiting on the thread's work is given up.
void drop_takes(TakeThreadState& state, TakeStepHandlers& handlers) {
  platform::stage_log_write("online take", "a take step failed (internal error): takes dropped");

  auto translating = std::exchange(state.translating_takes, {});
  auto composer = std::exchange(state.composer_takes, {});
  for (auto& [id, take] : translating) {
    if (take.job) take.job->give_up();
  }
  for (auto& [id, take] : composer) {
    if (!take.job) continue;
    take.job->give_up();
    take.job->waiter.notify_all();
  }
  auto live = std::exchange(state.live_takes, {});
  auto pending = std::exchange(state.pending_deliveries, {});
  auto this_pc = std::exchange(state.takes_finishing_on_this_pc, {});
  auto cleanup = std::exchange(state.takes_in_local_cleanup, {});

  std::set<TakeId> ids;
  collect_ids(translating, ids);
  collect_ids(composer, ids);
  collect_ids(live, ids);
  collect_ids(pending, ids);
  collect_ids(this_pc, ids);
  collect_ids(cleanup, ids);
  for (TakeId id : ids) {
    if (!handlers.end_ask_take(id)) handlers.notify_take_ended(id, 4);
  }
  // The taken containers go here, closing their lines and files.
}

}  // namespace

TakeClock::TakeClock(std::shared_ptr<os::Clock> clock) : clock_(std::move(clock)), origin_(clock_->monotonic_now()) {}

std::uint64_t TakeClock::now_ms() const {
  const auto elapsed = clock_->monotonic_now() - origin_;
  if (elapsed.count() <= 0) return 0;
  // Milliseconds of a nanosecond count never overflow 64 bits; the cast is the saturation point.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void JobCell::give_up() {
  std::lock_guard lock(mu);
  state |= kGivenUp;
}

TakeThreadState new_take_thread_state(std::uint64_t process_id, const os::Clock& clock,
                                      std::optional<TakeSender> step_sender) {
  TakeThreadState state;
  state.run_id = "run-" + std::to_string(process_id) + "-" + std::to_string(clock.unix_ms_now());
  state.created_at = clock.monotonic_now();
  state.step_sender = std::move(step_sender);
  return state;
}

void TakeThreadGauges::set_label(std::string_view label) {
  std::lock_guard lock(mu_);
  label_ = label;
}

std::string TakeThreadGauges::label() const {
  std::lock_guard lock(mu_);
  return label_;
}

TakeThreadGauges& take_thread_gauges() {
  static auto* gauges = new TakeThreadGauges;  // read by detached threads until the process ends
  return *gauges;
}

void take_step_driver(TakeThreadState state, TakeReceiver receiver, TakeStepHandlers& handlers,
                      const TakeClock& clock, TakeThreadGauges& gauges, std::stop_token stop) {
  os::Clock& time = clock.clock();
  while (!stop.stop_requested()) {
    const auto now = time.monotonic_now();
    std::optional<os::SteadyTime> deadline;
    if (now <= os::SteadyTime::max() - kPassWait) deadline = now + kPassWait;
    Received received = receiver.receive(time, deadline);
    if (std::holds_alternative<Disconnected>(received)) break;

    if (auto* step = std::get_if<TakeStep>(&received)) {
      gauges.set_label(take_step_label(*step));
      auto& depth = agent::thread_guard_depth();
      ++depth;
      bool failed = false;
      try {
        failed = !handlers.apply_take_step(std::move(*step), state);
      } catch (...) {
        failed = true;
      }
      if (depth > 0) --depth;
      if (failed) drop_takes(state, handlers);
    }

    gauges.set_label("the take timer");
    handlers.run_take_timer(state);

    std::uint64_t unfinished = 0;
    count_unfinished(state.live_takes, handlers, unfinished);
    count_unfinished(state.pending_deliveries, handlers, unfinished);
    count_unfinished(state.unsent_takes, handlers, unfinished);
    count_unfinished(state.takes_finishing_on_this_pc, handlers, unfinished);
    count_unfinished(state.takes_in_local_cleanup, handlers, unfinished);
    count_unfinished(state.translating_takes, handlers, unfinished);
    count_unfinished(state.composer_takes, handlers, unfinished);
    gauges.unfinished_take_count.store(unfinished, std::memory_order_release);

    gauges.set_label("waiting");
    gauges.heartbeat_ms.store(clock.now_ms(), std::memory_order_release);

    const bool busy = is_busy(state);
    if (busy != (state.phase == kPhaseBusy)) {
      const std::int64_t unix_ms = std::max<std::int64_t>(time.unix_ms_now(), 0);
      gauges.dictation_activity.fetch_add(busy ? 1 : -1, std::memory_order_acq_rel);
      gauges.dictation_activity_changed_ms.store(unix_ms, std::memory_order_release);
      state.phase = busy ? kPhaseBusy : kPhaseIdle;
    }
  }
  // The receiver and the state go here; the state's lines close with it.
}

}  // namespace zuvo::hub::dictation::take
