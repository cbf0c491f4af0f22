#pragma once
// The gesture rules of the dictation shortcuts: hold to talk, toggle and hybrid. A pure state
// machine owned by the dictation controller: gesture events in (with their gesture-clock times),
// gesture actions out; it reads no clock and does no input or output. One owner; not shared.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

enum class GestureMode : std::uint8_t { hold = 0, toggle = 1, hybrid = 2 };
enum class TakePhase : std::uint8_t { idle = 0, live = 1, finishing = 2 };

// "hold", "toggle", "hybrid"; "idle", "live", "finishing".
std::string_view gesture_mode_name(GestureMode mode);
std::string_view take_phase_name(TakePhase phase);

// A shortcut binding as the gesture rules see it: its slot and whether it is an Ask binding.
struct BindingKey {
  std::uint32_t slot = 0;
  bool ask = false;
  friend bool operator==(const BindingKey&, const BindingKey&) = default;
};

enum class GestureEventKind : std::uint8_t {
  tick = 0,
  pressed = 1,
  released = 2,
  speech_heard = 3,
  hold_latch_decision = 4,  // `flag`: end the latched take
  ready = 5,                // the take's microphone is ready
  take_ended = 6,
  reset = 7,
  not_asked = 8,  // `flag`: presses start no take while set
  set_mode = 9,
};

struct GestureEvent {
  GestureEventKind kind = GestureEventKind::tick;
  BindingKey binding{};
  double time = 0;  // gesture-clock milliseconds
  TakeId take = 0;
  bool flag = false;
  GestureMode mode = GestureMode::hybrid;

  static GestureEvent pressed(BindingKey b, double t) { return {GestureEventKind::pressed, b, t}; }
  static GestureEvent released(BindingKey b, double t) { return {GestureEventKind::released, b, t}; }
  static GestureEvent ready(TakeId take) { return {GestureEventKind::ready, {}, 0, take}; }
  static GestureEvent take_ended(TakeId take, double t) { return {GestureEventKind::take_ended, {}, t, take}; }
  static GestureEvent reset(double t) { return {GestureEventKind::reset, {}, t}; }
  static GestureEvent speech_heard() { return {GestureEventKind::speech_heard}; }
  static GestureEvent not_asked(bool on) { return {GestureEventKind::not_asked, {}, 0, 0, on}; }
  static GestureEvent set_mode(GestureMode m) { return {GestureEventKind::set_mode, {}, 0, 0, false, m}; }
  static GestureEvent tick(double t) { return {GestureEventKind::tick, {}, t}; }
};

// In the order of their codes.
enum class GestureActionKind : std::uint8_t {
  open = 0,                 // open take `take` for `binding`
  close = 1,                // close take `take`
  ready_cue = 2,            // the live take's microphone is ready (first time)
  stale_ready = 3,          // a ready for no live take or another one
  closed_before_ready = 4,  // the take closes before its microphone was ready
  remembered = 5,           // a press while a take finishes, replayed when it ends
  forget_remembered = 6,
  refused_busy = 7,
  refused_admission = 8,
  ignored = 9,
  ask_long_release = 10,  // a long hold latched hands-free
};

struct GestureAction {
  GestureActionKind kind = GestureActionKind::ignored;
  TakeId take = 0;
  BindingKey binding{};
  friend bool operator==(const GestureAction&, const GestureAction&) = default;
};

// "open", "close", "ready-cue", … "ask-long-release".
std::string_view gesture_action_name(GestureActionKind kind);
// The names joined by "+", or "none".
std::string gesture_actions_text(const std::vector<GestureAction>& actions);

struct BindingState {
  bool down = false;
  double down_at = 0;
  bool latched = false;  // toggle: a take is on; hybrid: hands-free is on
  bool skip_release = false;
  bool speech_heard = false;
  bool hold_latched = false;
};

struct HeldBinding {
  BindingKey key;
  BindingState state;
};

// A press or tap shorter than this turns hybrid hands-free on; a longer hold is push-to-talk.
inline constexpr double kHybridHoldMs = 1500;
// A remembered press lives this long.
inline constexpr double kRememberedPressMs = 2000;

struct GestureMachine {
  explicit GestureMachine(GestureMode m = GestureMode::hybrid) : mode(m) {}

  GestureMode mode;
  TakePhase phase = TakePhase::idle;
  TakeId take_id = 0;               // the current take
  bool microphone_ready = false;    // the live take's microphone is ready
  std::vector<HeldBinding> bindings;
  std::optional<BindingKey> latched;  // the binding that owns the current take
  bool owner_released = false;
  struct Remembered {
    double time = 0;
    BindingKey binding;
  };
  std::optional<Remembered> remembered;
  TakeId next_take_id = 1;
  bool not_asked = false;
  bool hold_latches = false;  // a long hybrid hold latches and reports it instead of ending
};

// Runs one event; the actions in the order they arose.
std::vector<GestureAction> gesture_step(GestureMachine& machine, const GestureEvent& event);

// True when that binding is latched (toggle on, or hybrid hands-free).
bool gesture_is_latched(const GestureMachine& machine, BindingKey binding);
// True when a binding's key is held down (hybrid keeps track of it).
bool gesture_any_down(const GestureMachine& machine);
// True when any binding is latched.
bool gesture_any_latched(const GestureMachine& machine);

}  // namespace zuvo::hub::dictation::take
