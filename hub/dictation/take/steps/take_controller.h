#pragma once
// The take controller as the step handling sees it: the tables it reads and changes and the
// controller's step operations it hands the heavy work to. Implemented by the controller; every
// call is made on the take step thread, one step at a time, so nothing here needs a lock.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/take/delivery/delivery_tables.h"
#include "hub/dictation/take/steps/cloud_take_event.h"
#include "hub/dictation/take/steps/take_step_payloads.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

// What a live take keeps of its cloud answers.
struct LiveTakeCloud {
  std::optional<os::SteadyTime> ready_at;          // the last ready event
  std::shared_ptr<CloudTakeResult> final_result;  // a final result that came before the terminal record
};

// A take of the live takes table, as far as its cloud answers touch it.
struct LiveTakeView {
  bool has_online_part = false;
  bool has_terminal_record = false;  // the controller moved the take into its final phase
  LiveTakeCloud* cloud = nullptr;    // never null
};

class TakeController {
 public:
  virtual ~TakeController() = default;

  // Tables.
  virtual std::optional<LiveTakeView> find_live_take(TakeId take) = 0;
  virtual std::map<TakeId, std::shared_ptr<LocalCleanupTake>>& awaiting_local_cleanup() = 0;
  virtual DeliveryTables& delivery_tables() = 0;
  virtual const DeliveryServices& delivery_services() = 0;

  // The monotonic clock and the controller's start instant (the breaker's time origin).
  virtual os::Clock& clock() = 0;
  virtual os::SteadyTime started_at() = 0;

  // Step operations.
  virtual void lifecycle_step(TakeLifecycleEvent event) = 0;
  virtual void translation_step(TakeId take, std::shared_ptr<TranslationAnswer> answer) = 0;
  // Advances the online circuit breaker with the outcome's take-outcome event at `seconds` (since
  // started_at), and once more with the follow-up event the breaker may answer; keeps the state.
  virtual void count_online_outcome(const ComposerAnswer& outcome, double seconds) = 0;
  virtual void online_outcome_step(TakeId take, std::shared_ptr<ComposerAnswer> outcome) = 0;
  virtual void local_words_step(TakeId take, std::shared_ptr<LocalWordsResult> words) = 0;
  virtual void final_result_step(TakeId take, std::shared_ptr<CloudTakeResult> result) = 0;
  virtual void close_online_standby(std::string_view reason) = 0;
  // The breaker's remaining hold time in seconds; none when it is closed.
  virtual std::optional<double> online_breaker_hold() = 0;
  // Hands `text` to the paste thread; `before_cleanup` is the heard text when cleanup changed it.
  virtual void deliver_take_text(TakeId take, LocalCleanupTake record, std::string text,
                                 std::optional<std::string> before_cleanup) = 0;
};

}  // namespace zuvo::hub::dictation::take
