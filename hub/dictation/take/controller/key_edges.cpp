#include "hub/dictation/take/controller/key_edges.h"

#include <fmt/format.h>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr std::string_view kKeyEdge = "key edge";
constexpr std::uint8_t kDummyKey = 0xE8;
// Modifiers whose lone press would open the Start menu or the menu bar (Alt and Win pairs).
constexpr std::uint8_t kMenuModifierMask = 0xcc;

BindingKey key_of(std::uint32_t index) {
  return index < 16 ? BindingKey{index, false} : BindingKey{index - 16, true};
}

void write_edge_line(std::uint32_t index, std::string_view word, const GestureMachine& m,
                     const std::vector<GestureAction>& actions) {
  platform::stage_log_write(kKeyEdge, fmt::format("{} {} mode={} latched={} effect={} take={}", binding_label(index),
                                                  word, gesture_mode_name(m.mode),
                                                  gesture_is_latched(m, key_of(index)) ? "true" : "false",
                                                  gesture_actions_text(actions), take_phase_name(m.phase)));
}

}  // namespace

std::string binding_label(std::uint32_t index) {
  return index < 16 ? fmt::format("dictate#{}", index) : fmt::format("ask-zuvo#{}", index - 16);
}

void end_live_take(GestureMachine& machine, TakeOpener& opener, std::string_view reason, double now,
                   GestureContext& cx) {
  if (machine.phase != TakePhase::live) return;
  const TakeId take = machine.take_id;
  const GestureAction close{GestureActionKind::close, take, machine.latched.value_or(BindingKey{})};
  apply_gesture_event(machine, opener, GestureEvent::reset(now), now, cx);
  platform::stage_log_write("local-mic take", fmt::format("take=g{} ended by {}", take, reason));
  if (!opener.close_take_microphone(take, close)) {
    apply_gesture_event(machine, opener, GestureEvent::take_ended(take, now), now, cx);
  }
}

void handle_key_edge(const ShortcutState* state, GestureMachine& m, TakeOpener& opener, std::uint32_t index,
                     bool pressed, double now, GestureContext& cx) {
  const BindingKey key = key_of(index);
  if (!pressed) {
    auto actions = apply_gesture_event(m, opener, GestureEvent::released(key, now), now, cx);
    write_edge_line(index, "released", m, actions);
    return;
  }
  if (state != nullptr) {
    if (auto binding = state->binding_at(index); binding && (binding->modifiers & kMenuModifierMask) != 0) {
      cx.services.send_key_inputs({{kDummyKey, false}, {kDummyKey, true}});
    }
  }
  if (!key.ask) {
    if (cx.ask.has_listener()) cx.ask.dictation_pressed();
    if (m.latched && m.latched->ask && m.phase == TakePhase::live) {
      const std::uint32_t slot = m.latched->slot;
      if (slot == 5 || gesture_is_latched(m, *m.latched)) {
        platform::stage_log_write(
            kKeyEdge, fmt::format("{} pressed during an Ask Zuvo take no key holds: it stops (nothing sent) and "
                                  "dictation opens next",
                                  binding_label(index)));
        cx.ask.stop_all();
        end_live_take(m, opener, "dictation_pressed", now, cx);
      } else {
        platform::stage_log_write(
            kKeyEdge,
            fmt::format("{} pressed while the Ask Zuvo key is held: Ask Zuvo keeps the microphone", binding_label(index)));
      }
    }
    // The finishing guard: a press while the last dictation is still being processed.
    const std::uint64_t unfinished = cx.services.unfinished_take_count();
    const double since_stop = now - cx.records.last_stop_time.load();
    bool discard = false;
    switch (m.phase) {
      case TakePhase::idle:
        if (unfinished != 0 && since_stop < kFinishingGuardMs) {
          discard = true;
        } else if (unfinished != 0) {
          platform::stage_log_write(
              "local-mic hotkey",
              fmt::format("the previous dictation is still unfinished {:.0f} s after it stopped: this press opens a new take",
                          since_stop / 1000.0));
        }
        break;
      case TakePhase::live:
        break;
      case TakePhase::finishing:
        discard = !cx.ask.is_ask_take(m.take_id) || (unfinished != 0 && since_stop < kFinishingGuardMs);
        break;
    }
    if (discard) {
      platform::stage_log_write(
          "local-mic blocked",
          fmt::format("{} press discarded — the previous dictation is still finishing", binding_label(index)));
      return;
    }
    auto actions = apply_gesture_event(m, opener, GestureEvent::pressed(key, now), now, cx);
    write_edge_line(index, "pressed", m, actions);
    return;
  }
  // An Ask binding.
  bool asked = false;
  if (cx.ask.has_listener()) {
    const bool own = gesture_is_latched(m, key) || (m.latched && *m.latched == key);
    if (own) {
      asked = true;
    } else if (m.latched && !m.latched->ask) {
      cx.ask.press_during_hands_free_dictation();
      asked = true;
    } else {
      asked = cx.ask.offer_press(!m.latched.has_value());
    }
  }
  if (!asked) {
    gesture_step(m, GestureEvent::not_asked(true));
    auto actions = apply_gesture_event(m, opener, GestureEvent::pressed(key, now), now, cx);
    gesture_step(m, GestureEvent::not_asked(false));
    platform::stage_log_write(kKeyEdge, fmt::format("{} pressed (not asked) effect={} take={}", binding_label(index),
                                                    gesture_actions_text(actions), take_phase_name(m.phase)));
    return;
  }
  auto actions = apply_gesture_event(m, opener, GestureEvent::pressed(key, now), now, cx);
  write_edge_line(index, "pressed", m, actions);
}

}  // namespace zuvo::hub::dictation::take
