#pragma once
// apply_gesture_event: the one place where a local-microphone take is opened and closed. It runs
// the gesture machine on an event, carries out the open, close and ready-cue actions itself, keeps
// the records other parts of dictation read (closed takes, the last stop time, the live-take list
// with its dictation-active watcher) and returns every action for the controller. Called on the
// controller's thread; the records are thread-safe, each behind its own lock, and no lock is held
// while calling out.

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "hub/dictation/take/controller/controller_services.h"
#include "hub/dictation/take/controller/gesture_machine.h"

namespace zuvo::hub::dictation::take {

// Take ids between their close and their end.
class ClosedTakeSet {
 public:
  void insert(TakeId take);
  // True when it was there.
  bool remove(TakeId take);
  bool contains(TakeId take) const;

 private:
  mutable std::mutex mu_;
  std::set<TakeId> ids_;
};

// Live take ids, oldest first; its watcher hears whether dictation is active (list not empty).
class LiveTakeList {
 public:
  // Removes every copy of `take`, appends it when `append`, then tells the watcher.
  void update(TakeId take, bool append);
  std::vector<TakeId> ids() const;
  // Empty removes it.
  void set_watcher(std::function<void(bool active)> watcher);

 private:
  mutable std::mutex mu_;  // guards ids_; taken before watcher_mu_
  std::vector<TakeId> ids_;
  std::mutex watcher_mu_;
  std::function<void(bool)> watcher_;
};

struct GestureRecords {
  ClosedTakeSet closed;
  LiveTakeList live;
  // Gesture-clock time of the last close of a dictation take, or of the last reset.
  std::atomic<double> last_stop_time{0};
};

// The process-wide records.
GestureRecords& gesture_records();

struct GestureContext {
  ControllerServices& services;
  AskSide& ask;
  GestureRecords& records;
};

// Runs `event` and every event it gives rise to; answers all their actions in order. Never fails:
// an opener that cannot open ends the take at once with the microphone notice.
std::vector<GestureAction> apply_gesture_event(GestureMachine& machine, TakeOpener& opener, const GestureEvent& event,
                                               double now, GestureContext& context);

}  // namespace zuvo::hub::dictation::take
