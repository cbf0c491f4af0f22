#pragma once
// The take controller's tables that the delivery outcome reads and settles, each keyed by take.
// Owned by the controller and used on the take step thread only; the shared cells are written by
// the paste thread and so carry their own lock.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "hub/dictation/pill/pill_state.h"
#include "hub/dictation/take/delivery/delivery_services.h"
#include "hub/dictation/take/links/take_marks.h"

namespace zuvo::hub::dictation::take {

// A value shared with another thread. Thread-safe.
template <class T>
class SharedCell {
 public:
  void set(T value) {
    std::lock_guard lock(mu_);
    value_ = std::move(value);
  }
  std::optional<T> get() const {
    std::lock_guard lock(mu_);
    return value_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<T> value_;
};

// A take whose text went to the paste thread and whose typed-words report is awaited.
struct PendingDelivery {
  std::string text;
  std::shared_ptr<SharedCell<std::string>> text_cell;   // a text here replaces `text`
  std::shared_ptr<SharedCell<os::SteadyTime>> posted_at;  // when the paste was posted
  std::optional<os::SteadyTime> reference;              // the take's reference instant
  std::optional<std::string> account;
  bool password_field = false;  // nothing of the text is stored
  std::optional<HistorySave> history;
  std::string second_text;  // kept with a copy offer
  std::optional<std::string> heard_text;  // before cleanup, for learning
  std::shared_ptr<TakeInsertionRuntime> runtime;
  TakeMarks marks;
};

// A posted take whose insertion check is awaited.
struct PendingInsertionCheck {
  std::optional<HistorySave> history;  // none for password fields, already closed
  PillState final_message;
  std::optional<std::string> account;
  std::string text;
  std::string second_text;
};

inline constexpr std::size_t kMaxPendingInsertionChecks = 8;

struct DeliveryTables {
  std::map<TakeId, PendingDelivery> pending_deliveries;
  std::map<TakeId, PendingInsertionCheck> pending_checks;  // at most kMaxPendingInsertionChecks
  std::set<TakeId> awaiting_delivery;
  std::set<TakeId> local_fallback;  // finished on this PC while the cloud was preferred
  std::map<TakeId, std::optional<std::string>> command_notes;  // shown under the title "Command"
  std::optional<TakeId> current_take;
};

}  // namespace zuvo::hub::dictation::take
