#include "hub/dictation/take/controller/gesture_machine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zuvo::hub::dictation::take {
namespace {

using Kind = GestureActionKind;
using Actions = std::vector<GestureAction>;

enum class Output { start, stop, latched };

BindingState& state_of(GestureMachine& m, BindingKey key) {
  for (auto& b : m.bindings) {
    if (b.key == key) return b.state;
  }
  m.bindings.push_back({key, {}});
  return m.bindings.back().state;
}

void clear_binding(GestureMachine& m, BindingKey key) { state_of(m, key) = {}; }

void clear_all(GestureMachine& m) {
  for (auto& b : m.bindings) b.state = {};
}

void emit(Actions& out, Kind kind, BindingKey binding, TakeId take = 0) { out.push_back({kind, take, binding}); }

// The per-binding mode rules.
std::vector<Output> mode_press(GestureMachine& m, BindingState& s, double time) {
  switch (m.mode) {
    case GestureMode::hold:
      s.down = true;
      return {Output::start};
    case GestureMode::toggle: {
      s.down = true;
      const bool was = s.latched;
      s.latched = !was;
      return {was ? Output::stop : Output::start};
    }
    case GestureMode::hybrid:
      s.hold_latched = false;
      if (s.latched) {
        s.latched = false;
        s.skip_release = true;
        s.down = false;
        return {Output::stop};
      }
      s.down = true;
      s.down_at = time;
      s.speech_heard = false;
      return {Output::start};
  }
  return {};
}

std::vector<Output> mode_release(GestureMachine& m, BindingState& s, double time, bool forced) {
  switch (m.mode) {
    case GestureMode::hold:
      s.down = false;
      return {Output::stop};
    case GestureMode::toggle:
      s.down = false;
      return {};
    case GestureMode::hybrid:
      if (s.skip_release) {
        s.skip_release = false;
        return {};
      }
      if (!s.down) return {};
      s.down = false;
      if (time - s.down_at >= kHybridHoldMs) {
        if (m.hold_latches && !forced) {
          s.latched = true;
          s.hold_latched = true;
          return {Output::latched};
        }
        if (!s.speech_heard) {
          s.latched = true;  // nothing said yet: hands-free goes on
          return {};
        }
        return {Output::stop};
      }
      s.latched = true;  // a tap turns hands-free on
      return {};
  }
  return {};
}

void forget_owner(GestureMachine& m) {
  m.latched.reset();
  m.owner_released = false;
}

void request_stop(GestureMachine& m, BindingKey b, Actions& out);

void start_take(GestureMachine& m, BindingKey b, Actions& out) {
  if (m.not_asked) {
    clear_all(m);
    forget_owner(m);
    emit(out, Kind::refused_admission, b);
    return;
  }
  const TakeId n = std::max<TakeId>(m.next_take_id, 1);
  m.next_take_id = n + 1;
  m.latched = b;
  m.owner_released = false;
  m.phase = TakePhase::live;
  m.microphone_ready = false;
  m.take_id = n;
  emit(out, Kind::open, b, n);
}

void request_start(GestureMachine& m, BindingKey b, double t, Actions& out) {
  if (m.latched && m.phase == TakePhase::idle) forget_owner(m);  // a stale owner
  if (m.latched) {
    const BindingKey owner = *m.latched;
    if (b == owner || b.ask != owner.ask || m.owner_released) {
      clear_binding(m, b);
      emit(out, Kind::ignored, b);
      return;
    }
    // Another binding of the same kind takes over the stop.
    clear_binding(m, b);
    clear_binding(m, owner);
    request_stop(m, owner, out);
    return;
  }
  if (m.phase == TakePhase::live) {
    if (m.remembered) {
      emit(out, Kind::forget_remembered, m.remembered->binding);
      m.remembered.reset();
    }
    clear_binding(m, b);
    emit(out, Kind::refused_busy, b);
    return;
  }
  if (!m.remembered) {
    if (m.phase == TakePhase::idle) return start_take(m, b, out);
    m.remembered = GestureMachine::Remembered{t, b};
    emit(out, Kind::remembered, b);
    return;
  }
  if (m.phase == TakePhase::idle) return start_take(m, b, out);
  if (m.remembered->binding == b) {
    if (t - m.remembered->time >= kRememberedPressMs) {
      m.remembered.reset();
      clear_all(m);
      forget_owner(m);
      emit(out, Kind::refused_busy, b);
    }
    return;
  }
  emit(out, Kind::forget_remembered, m.remembered->binding);
  m.remembered = GestureMachine::Remembered{t, b};
  emit(out, Kind::remembered, b);
}

void request_stop(GestureMachine& m, BindingKey b, Actions& out) {
  if (m.remembered && m.remembered->binding == b) {
    m.remembered.reset();
    emit(out, Kind::forget_remembered, b);
    return;
  }
  if (m.latched && *m.latched == b && !m.owner_released) {
    m.owner_released = true;
    if (m.phase == TakePhase::live) {
      if (!m.microphone_ready) emit(out, Kind::closed_before_ready, b, m.take_id);
      m.phase = TakePhase::finishing;
      emit(out, Kind::close, b, m.take_id);
      forget_owner(m);
      return;
    }
    forget_owner(m);
    emit(out, Kind::ignored, b);
    return;
  }
  emit(out, Kind::ignored, b);
}

void map_outputs(GestureMachine& m, BindingKey b, const std::vector<Output>& outputs, double t, Actions& out) {
  for (Output o : outputs) {
    switch (o) {
      case Output::start: request_start(m, b, t, out); break;
      case Output::stop: request_stop(m, b, out); break;
      case Output::latched: emit(out, Kind::ask_long_release, b); break;
    }
  }
}

void drop_remembered_if(GestureMachine& m, BindingKey b, Actions& out) {
  if (m.remembered && m.remembered->binding == b) {
    m.remembered.reset();
    clear_binding(m, b);
    emit(out, Kind::forget_remembered, b);
  }
}

}  // namespace

std::string_view gesture_mode_name(GestureMode mode) {
  switch (mode) {
    case GestureMode::hold: return "hold";
    case GestureMode::toggle: return "toggle";
    case GestureMode::hybrid: return "hybrid";
  }
  return "hybrid";
}

std::string_view take_phase_name(TakePhase phase) {
  switch (phase) {
    case TakePhase::idle: return "idle";
    case TakePhase::live: return "live";
    case TakePhase::finishing: return "finishing";
  }
  return "idle";
}

std::string_view gesture_action_name(GestureActionKind kind) {
  static constexpr std::array<std::string_view, 11> names = {
      "open",      "close",             "ready-cue",      "stale-ready",       "closed-before-ready", "remembered",
      "forget-remembered", "refused-busy", "refused-admission", "ignored",      "ask-long-release"};
  const auto i = static_cast<std::size_t>(kind);
  return i < names.size() ? names[i] : "ignored";
}

std::string gesture_actions_text(const std::vector<GestureAction>& actions) {
  if (actions.empty()) return "none";
  std::string text;
  for (const auto& a : actions) {
    if (!text.empty()) text += '+';
    text += gesture_action_name(a.kind);
  }
  return text;
}

std::vector<GestureAction> gesture_step(GestureMachine& m, const GestureEvent& e) {
  Actions out;
  switch (e.kind) {
    case GestureEventKind::pressed: {
      auto outputs = mode_press(m, state_of(m, e.binding), e.time);
      map_outputs(m, e.binding, outputs, e.time, out);
      break;
    }
    case GestureEventKind::released: {
      auto outputs = mode_release(m, state_of(m, e.binding), e.time, false);
      map_outputs(m, e.binding, outputs, e.time, out);
      drop_remembered_if(m, e.binding, out);
      break;
    }
    case GestureEventKind::speech_heard:
      if (m.latched) state_of(m, *m.latched).speech_heard = true;
      break;
    case GestureEventKind::hold_latch_decision: {
      auto& s = state_of(m, e.binding);
      if (m.mode == GestureMode::hybrid && s.hold_latched && s.latched) {
        s.hold_latched = false;
        if (e.flag) {
          s.latched = false;
          map_outputs(m, e.binding, {Output::stop}, 0, out);
        }
      }
      break;
    }
    case GestureEventKind::ready:
      if (m.phase == TakePhase::live && e.take == m.take_id) {
        if (!m.microphone_ready) {
          m.microphone_ready = true;
          emit(out, Kind::ready_cue, m.latched.value_or(BindingKey{}), e.take);
        }
      } else {
        emit(out, Kind::stale_ready, {}, e.take);
      }
      break;
    case GestureEventKind::take_ended: {
      if (m.phase == TakePhase::idle || e.take != m.take_id) break;
      if (m.phase == TakePhase::live) forget_owner(m);
      m.phase = TakePhase::idle;
      m.microphone_ready = false;
      if (auto r = std::exchange(m.remembered, std::nullopt)) {
        if (e.time - r->time < kRememberedPressMs) {
          request_start(m, r->binding, e.time, out);
        } else {
          clear_binding(m, r->binding);
          emit(out, Kind::refused_busy, r->binding);
        }
      }
      break;
    }
    case GestureEventKind::reset:
      if (m.phase == TakePhase::live) m.phase = TakePhase::finishing;
      clear_all(m);
      forget_owner(m);
      break;
    case GestureEventKind::not_asked:
      m.not_asked = e.flag;
      break;
    case GestureEventKind::set_mode:
      m.mode = e.mode;
      clear_all(m);
      break;
    case GestureEventKind::tick:
      if (m.remembered && e.time - m.remembered->time >= kRememberedPressMs) {
        const BindingKey b = m.remembered->binding;
        m.remembered.reset();
        clear_binding(m, b);
        emit(out, Kind::refused_busy, b);
      }
      break;
  }
  return out;
}

bool gesture_is_latched(const GestureMachine& m, BindingKey binding) {
  for (const auto& b : m.bindings) {
    if (b.key == binding) return b.state.latched;
  }
  return false;
}

bool gesture_any_down(const GestureMachine& m) {
  return std::ranges::any_of(m.bindings, [](const HeldBinding& b) { return b.state.down; });
}

bool gesture_any_latched(const GestureMachine& m) {
  return std::ranges::any_of(m.bindings, [](const HeldBinding& b) { return b.state.latched; });
}

}  // namespace zuvo::hub::dictation::take
