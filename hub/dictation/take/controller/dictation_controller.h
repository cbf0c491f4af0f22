#pragma once
// The dictation controller: the single owner of the local-microphone gesture state. It runs on
// the thread "zuvo-dictation-keys" and serialises everything that can start, stop or cancel a
// local-microphone take (key edges, pill and tray presses, Escape, session and power events,
// microphone events, hands-free Ask, settings changes, take-id claims). After every message it
// republishes the busy flag, current take and phase, the hands-free hint, the tray entry and
// Escape hotkey, and keeps the PC awake while a take is live. A DictationController is used by
// one thread at a time.

#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"
#include "base/named_thread.h"
#include "hub/dictation/take/controller/gesture_events.h"
#include "hub/dictation/take/controller/shortcut_state.h"
#include "os/clock/clock.h"
#include "os/desktop/execution_state.h"

namespace zuvo::hub::dictation::take {

// Milliseconds as a 64-bit float since an origin fixed at construction. Thread-safe.
class GestureClock {
 public:
  explicit GestureClock(std::shared_ptr<os::Clock> clock);
  double now_ms() const;

 private:
  std::shared_ptr<os::Clock> clock_;
  os::SteadyTime origin_;
};

// The process-wide gesture clock on the system's clock, started on first use.
GestureClock& gesture_clock();

struct ControllerParts {
  std::shared_ptr<ShortcutState> state;  // required
  std::unique_ptr<TakeOpener> opener;    // required
  // Builds a fresh opener after an internal error (none: the old one is kept).
  std::function<std::unique_ptr<TakeOpener>()> new_opener;
  ControllerServices& services;
  AskSide& ask;
  GestureRecords& records;
  ControllerGauges& gauges;
  os::ExecutionState& execution_state;
  const GestureClock& clock;
};

class DictationController {
 public:
  explicit DictationController(ControllerParts parts);

  // Handles one message, then does the post-message work. An internal error resets the gesture
  // state instead of escaping.
  void handle(ControllerMessage message);

  const GestureMachine& machine() const { return machine_; }

 private:
  void dispatch(ControllerMessage& message);
  void on_session_event(const msg::SessionEvent& m);
  void on_microphone_event(const msg::MicrophoneEvent& m);
  void on_administrator_window(const msg::AdministratorWindow& m);
  void on_cancel();
  void post_message_work();
  void try_apply_pending();
  bool live_dictation_take() const;
  void key_edge(std::uint32_t index, bool down, double now);
  void end_live(std::string_view reason, double now);
  void apply(const GestureEvent& event, double now);

  ControllerParts parts_;
  GestureContext context_;
  GestureMachine machine_;
  std::optional<msg::ShortcutSettings> pending_;
  bool tray_key_held_ = false;      // programmatic dictation key (index 5)
  bool ask_key_held_ = false;       // programmatic Ask key (index 21)
  bool last_dictating_ = false;
  bool keeping_awake_ = false;
  TakeId hands_free_hint_take_ = 0;
};

// Handles messages until the inbox is disconnected.
void dictation_controller_loop(ControllerReceiver receiver, DictationController& controller);

// Starts "zuvo-dictation-keys" running the loop. When it cannot start: logs "could not start the
// key thread — no shortcut will fire" (stage "local-mic hotkey"), sets the state's status to 3 and
// answers the error.
base::Result<base::NamedThread> start_dictation_keys_thread(ControllerReceiver receiver,
                                                            std::shared_ptr<DictationController> controller,
                                                            std::shared_ptr<ShortcutState> state,
                                                            base::ThreadOptions options = {});

}  // namespace zuvo::hub::dictation::take
