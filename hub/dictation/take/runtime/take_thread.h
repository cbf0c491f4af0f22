#pragma once
// The take thread "zuvo-dictation-take": it alone owns the TakeThreadState and applies the take
// steps one at a time, running the take timer between steps and at least every 100 ms, and
// publishes its heartbeat, step label, unfinished-take count and busy phase for the watchdog.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "base/error.h"
#include "hub/dictation/take/runtime/take_channel.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

// Defined by the stages that own them.
struct TakeParts;          // a live take's parts and line
struct PendingDelivery;    // a queued paste job
struct UnsentTake;         // a take refused online that still records
struct ThisPcTake;         // a take waiting for this PC's words
struct LocalCleanupTake;   // a take whose local cleanup runs
struct TargetCheckWait;    // a take whose target check is pending
struct OnlineSide;         // breaker state, standby line and executor

// Milliseconds since an origin fixed at construction; saturating. Thread-safe.
class TakeClock {
 public:
  explicit TakeClock(std::shared_ptr<os::Clock> clock);
  std::uint64_t now_ms() const;
  os::Clock& clock() const { return *clock_; }

 private:
  std::shared_ptr<os::Clock> clock_;
  os::SteadyTime origin_;
};

// The state a translation or composer job shares with the take thread.
struct JobCell {
  static constexpr std::uint8_t kUploadInFlight = 1;
  static constexpr std::uint8_t kGivenUp = 2;
  std::mutex mu;
  std::uint8_t state = 0;
  std::condition_variable waiter;  // a composer job waits here
  void give_up();                  // under the lock: sets kGivenUp, keeps kUploadInFlight
};

struct TakeRecord {
  TakeId take_id = 0;
  std::shared_ptr<TakeParts> parts;
};
struct TranslatingTake {
  std::shared_ptr<JobCell> job;
};
struct ComposerTake {
  std::string cleanup_level;
  std::shared_ptr<JobCell> job;
};

inline constexpr std::uint8_t kPhaseIdle = 255;
inline constexpr std::uint8_t kPhaseBusy = 0;

// Owned by the take thread alone.
struct TakeThreadState {
  std::string run_id;  // "run-<process id>-<unix ms>"
  os::SteadyTime created_at{};
  std::optional<TakeSender> step_sender;
  std::shared_ptr<OnlineSide> online;
  std::optional<os::SteadyTime> last_standby_check;

  std::map<TakeId, TakeRecord> live_takes;
  TakeId latest_take_id = 0;
  std::uint64_t account_epoch = 0;
  std::set<TakeId> cancelled_takes;
  std::map<TakeId, std::shared_ptr<PendingDelivery>> pending_deliveries;
  std::set<TakeId> this_pc_takes;
  std::deque<std::string> failed_command_notes;  // at most 8
  std::deque<TakeId> recent_fallback_takes;      // at most 16
  std::map<TakeId, std::shared_ptr<TargetCheckWait>> takes_awaiting_target_check;
  std::map<TakeId, std::shared_ptr<UnsentTake>> unsent_takes;
  std::map<TakeId, std::shared_ptr<ThisPcTake>> takes_finishing_on_this_pc;
  std::map<TakeId, std::shared_ptr<LocalCleanupTake>> takes_in_local_cleanup;
  std::map<TakeId, TranslatingTake> translating_takes;
  std::map<TakeId, ComposerTake> composer_takes;
  std::uint8_t phase = kPhaseIdle;
};

// A fresh state: run id from the process id and the wall clock, every container empty, idle.
TakeThreadState new_take_thread_state(std::uint64_t process_id, const os::Clock& clock,
                                      std::optional<TakeSender> step_sender);

// What the take thread publishes; read by the watchdog and the key-edge code. Thread-safe.
class TakeThreadGauges {
 public:
  void set_label(std::string_view label);
  std::string label() const;

  std::atomic<std::uint64_t> heartbeat_ms{0};
  std::atomic<std::uint64_t> unfinished_take_count{0};
  // Slot 0 (dictation) of the activity gauge: a count of busy work and its last change.
  std::atomic<std::int64_t> dictation_activity{0};
  std::atomic<std::int64_t> dictation_activity_changed_ms{0};
  // Written by post_take_signal for a start: the take clock then, and the highest take id.
  std::atomic<std::uint64_t> last_start_handoff_ms{0};
  std::atomic<std::uint64_t> highest_handed_off_take_id{0};

 private:
  mutable std::mutex mu_;
  std::string label_ = "waiting";
};

// The process-wide gauges the take thread writes.
TakeThreadGauges& take_thread_gauges();

// What the step driver calls on the other stages of the take. Called on the take thread only.
class TakeStepHandlers {
 public:
  virtual ~TakeStepHandlers() = default;
  // Applies one step by its kind; a failure is answered (or thrown) and drops the takes.
  virtual base::Status apply_take_step(TakeStep step, TakeThreadState& state) = 0;
  // The take timer, between steps and at least every 100 ms.
  virtual void run_take_timer(TakeThreadState& state) = 0;
  virtual bool is_ask_take(TakeId take_id) = 0;
  // For a dropped Ask take: removes it from the Ask registry and, unless it was stopped, tells
  // its listener it "ended". False when the take is not an Ask take.
  virtual bool end_ask_take(TakeId take_id) = 0;
  // A dropped take that is not an Ask take ends as a take that produced nothing (ending kind 4).
  virtual void notify_take_ended(TakeId take_id, std::uint8_t ending) = 0;
};

// Runs passes until every sender is gone (or, for an owner that ends the thread, `stop` is
// requested, seen within a pass); then drops the receiver and the state and returns.
void take_step_driver(TakeThreadState state, TakeReceiver receiver, TakeStepHandlers& handlers,
                      const TakeClock& clock, TakeThreadGauges& gauges, std::stop_token stop = {});

}  // namespace zuvo::hub::dictation::take
