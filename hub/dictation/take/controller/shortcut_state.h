#pragma once
// The process-wide shortcut record (`ShortcutState`) shared by the keys thread, the keyboard hook
// and the settings, and the values the dictation controller publishes for other threads (current
// take, phase, dictating, Escape, last microphone failure). Every member is thread-safe: each lock
// guards one value and is held briefly; no lock is held while another is taken.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "hub/dictation/take/controller/controller_message.h"
#include "hub/dictation/take/controller/gesture_machine.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::uint8_t kKeysThreadNotStarted = 3;

class ShortcutState {
 public:
  ShortcutState(ControllerSender sender, GestureMode mode, std::vector<ShortcutBinding> dictation_bindings);

  // Posts to the controller inbox; false when it is gone or was closed.
  bool post(ControllerMessage message) const;
  // Drops the state's own sender, so the controller ends once the other senders are gone too.
  void close_inbox();

  GestureMode mode() const;
  void set_mode(GestureMode mode);
  std::vector<ShortcutBinding> dictation_bindings() const;
  void set_dictation_bindings(std::vector<ShortcutBinding> bindings);
  std::vector<ShortcutBinding> ask_bindings() const;
  void set_ask_bindings(std::vector<ShortcutBinding> bindings);
  // The binding at a controller index: 0-15 dictation, 16 and up Ask (index − 16).
  std::optional<ShortcutBinding> binding_at(std::uint32_t index) const;

  // Written by the keyboard hook: keys handled, keys over 1 ms, slowest key in microseconds.
  std::atomic<std::uint64_t> hook_keys{0};
  std::atomic<std::uint64_t> hook_slow_keys{0};
  std::atomic<std::uint64_t> hook_slowest_us{0};
  // Written by the controller after every message.
  std::atomic<bool> busy{false};
  std::atomic<std::uint8_t> status{0};

 private:
  mutable std::mutex sender_mu_;
  std::optional<ControllerSender> sender_;
  mutable std::mutex mode_mu_;
  GestureMode mode_;
  mutable std::mutex bindings_mu_;
  std::vector<ShortcutBinding> dictation_;
  std::vector<ShortcutBinding> ask_;
};

// The once-set process-wide state; the first call wins and answers true.
bool set_shortcut_state(std::shared_ptr<ShortcutState> state);
std::shared_ptr<ShortcutState> shortcut_state();

// What the controller publishes for read aloud, the agent's voice, the tray and the Escape thread.
struct ControllerGauges {
  std::atomic<TakeId> current_take{0};
  std::atomic<std::uint8_t> phase{0};  // TakePhase
  std::atomic<bool> dictating{false};
  std::atomic<bool> escape_armed{false};
  std::atomic<TakeId> last_microphone_failure{0};
};
ControllerGauges& controller_gauges();

// Asks the controller for the next take id while it is idle; (false, 0) without a state, on a
// failed post, when no answer comes within `wait` or when the controller is not idle.
std::pair<bool, TakeId> claim_idle_take(const ShortcutState* state,
                                        std::chrono::milliseconds wait = std::chrono::seconds(2));
// Through the process-wide state.
std::pair<bool, TakeId> claim_idle_take();

}  // namespace zuvo::hub::dictation::take
