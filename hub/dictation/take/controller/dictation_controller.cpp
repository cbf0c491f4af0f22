#include "hub/dictation/take/controller/dictation_controller.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "hub/dictation/take/controller/key_edges.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr std::string_view kTakeStage = "local-mic take";
constexpr std::string_view kKeyEdge = "key edge";
constexpr std::uint32_t kTrayKey = 5;
constexpr std::uint32_t kAskKey = 21;
constexpr std::string_view kLateFinish =
    "a press on the pill's ✓ or red mark came after its dictation ended: nothing done";

constexpr std::array<std::string_view, 8> kSessionEventNames = {
    "session_lock",          "system_sleep",          "session_unlock", "session_logon",
    "session_consoleconnect", "session_remoteconnect", "resume",         "display_change"};

bool is_startup_timeout(std::string_view reason) {
  return reason == "startup_timeout_first_audio" || reason == "startup_timeout_setup";
}

bool menu_key(std::uint32_t vk) { return vk == 0x5B || vk == 0x5C || vk == 0xA4 || vk == 0xA5 || vk == 0x12; }

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

GestureClock::GestureClock(std::shared_ptr<os::Clock> clock) : clock_(std::move(clock)), origin_(clock_->monotonic_now()) {}

double GestureClock::now_ms() const {
  const auto elapsed = clock_->monotonic_now() - origin_;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

GestureClock& gesture_clock() {
  static GestureClock clock(os::make_real_clock());
  return clock;
}

DictationController::DictationController(ControllerParts parts)
    : parts_(std::move(parts)),
      context_{parts_.services, parts_.ask, parts_.records},
      machine_(parts_.state->mode()) {}

bool DictationController::live_dictation_take() const {
  return machine_.phase == TakePhase::live && !parts_.ask.is_ask_take(machine_.take_id);
}

void DictationController::key_edge(std::uint32_t index, bool down, double now) {
  handle_key_edge(parts_.state.get(), machine_, *parts_.opener, index, down, now, context_);
}

void DictationController::end_live(std::string_view reason, double now) {
  end_live_take(machine_, *parts_.opener, reason, now, context_);
}

void DictationController::apply(const GestureEvent& event, double now) {
  apply_gesture_event(machine_, *parts_.opener, event, now, context_);
}

void DictationController::handle(ControllerMessage message) {
  const bool tray_held = tray_key_held_;
  const bool ask_held = ask_key_held_;
  try {
    dispatch(message);
  } catch (...) {
    // Whatever broke, the next key edge must meet a clean machine.
    machine_ = GestureMachine(parts_.state->mode());
    if (parts_.new_opener) {
      if (auto fresh = parts_.new_opener()) parts_.opener = std::move(fresh);
    }
    tray_key_held_ = tray_held;
    ask_key_held_ = ask_held;
    platform::stage_log_write("local-mic hotkey", "a key edge failed (internal error) — shortcut state reset");
  }
  post_message_work();
}

void DictationController::dispatch(ControllerMessage& message) {
  const double now = parts_.clock.now_ms();
  std::visit(
      Overloaded{
          [&](msg::KeyEdges& m) {
            for (const auto& e : m.edges) key_edge(e.index, e.down, m.time);
          },
          [&](msg::RawInputEdges& m) {
            for (const auto& e : m.edges) {
              platform::stage_log_write(
                  kKeyEdge, fmt::format("{} {} reached the app without the hook: {} from raw input", binding_label(e.index),
                                        e.down ? "press" : "key-up", e.down ? "started" : "released"));
              if (e.down) {
                auto binding = parts_.state->binding_at(e.index);
                if (binding && binding->modifiers == 0 && menu_key(binding->vk)) {
                  parts_.services.send_key_inputs({{0xE8, false}, {0xE8, true}});
                }
              }
              key_edge(e.index, e.down, m.time);
            }
          },
          [&](msg::SessionEvent& m) { on_session_event(m); },
          [&](msg::MicrophoneEvent& m) { on_microphone_event(m); },
          [&](msg::AskHandsFreeEnd&) {
            if (ask_key_held_) key_edge(kAskKey, false, now);
            if (machine_.phase == TakePhase::live && parts_.ask.is_ask_take(machine_.take_id)) end_live("ask_zuvo_end", now);
            ask_key_held_ = false;
          },
          [&](msg::AskHandsFreeStart&) {
            if (ask_key_held_) key_edge(kAskKey, false, now);
            key_edge(kAskKey, true, now);
            ask_key_held_ = true;
          },
          [&](msg::AskQuiet& m) {
            if (machine_.phase != TakePhase::live || m.take != machine_.take_id) return;
            const auto owner = machine_.latched;
            if (!owner || !owner->ask || owner->slot == kAskKey - 16 || !gesture_is_latched(machine_, *owner)) return;
            platform::stage_log_write("ask zuvo", m.spoke ? "stopped talking: sending" : "nothing said: ending the take");
            end_live("ask_zuvo_quiet", now);
          },
          [&](msg::AdministratorWindow& m) { on_administrator_window(m); },
          [&](msg::LostKeyUps& m) {
            for (std::uint32_t index : m.indexes) {
              const BindingKey key = index < 16 ? BindingKey{index, false} : BindingKey{index - 16, true};
              auto actions = apply_gesture_event(machine_, *parts_.opener, GestureEvent::released(key, m.time), m.time,
                                                 context_);
              platform::stage_log_write(
                  kKeyEdge, fmt::format("{} released (key-up lost: administrator window) effect={} take={}",
                                        binding_label(index), gesture_actions_text(actions), take_phase_name(machine_.phase)));
            }
          },
          [&](msg::TrayStop&) {
            if (tray_key_held_) key_edge(kTrayKey, false, now);
            if (live_dictation_take()) end_live("tray_stop", now);
            tray_key_held_ = false;
          },
          [&](msg::PillFinish&) {
            if (!live_dictation_take()) {
              platform::stage_log_write(kKeyEdge, kLateFinish);
              return;
            }
            if (tray_key_held_) key_edge(kTrayKey, false, now);
            if (live_dictation_take()) end_live("pill_finish", now);
            tray_key_held_ = false;
          },
          [&](msg::PillCancel&) {
            if (!live_dictation_take()) {
              platform::stage_log_write(kKeyEdge, kLateFinish);
              return;
            }
            on_cancel();
          },
          [&](msg::TrayStart&) {
            if (tray_key_held_) key_edge(kTrayKey, false, now);
            key_edge(kTrayKey, true, now);
            if (machine_.mode == GestureMode::hold) {
              tray_key_held_ = true;
            } else {
              key_edge(kTrayKey, false, now);
              tray_key_held_ = false;
            }
          },
          [&](msg::CancelDictation&) { on_cancel(); },
          [&](msg::NotSent& m) {
            if (machine_.phase == TakePhase::live && m.take == machine_.take_id) end_live("not_sent", now);
          },
          [&](msg::ShortcutSettings& m) {
            const auto mode = static_cast<GestureMode>(std::min<std::uint8_t>(m.mode, 2));
            if (mode == parts_.state->mode() && m.bindings == parts_.state->dictation_bindings()) return;
            pending_ = std::move(m);
            try_apply_pending();
          },
          [&](msg::ClaimIdleTake& m) {
            std::pair<bool, TakeId> answer{false, 0};
            if (machine_.phase == TakePhase::idle) {
              const TakeId id = std::max<TakeId>(machine_.next_take_id, 1);
              machine_.next_take_id = id + 1;
              answer = {true, id};
            }
            if (m.reply) m.reply->set_value(answer);
          },
      },
      message);
}

void DictationController::on_session_event(const msg::SessionEvent& m) {
  const std::string_view name = m.event < kSessionEventNames.size() ? kSessionEventNames[m.event] : "session_event";
  if (m.event == 0 || m.event == 1) {
    end_live(name, m.time);
    if (parts_.services.stop_microphone_test()) parts_.services.emit_microphone_test_status();
    parts_.opener->set_microphone_suspended(true);
  } else if (m.event == 2 || m.event == 3 || m.event == 6) {
    parts_.opener->set_microphone_suspended(false);
  }
  for (std::uint32_t index : m.held) {
    const BindingKey key = index < 16 ? BindingKey{index, false} : BindingKey{index - 16, true};
    auto actions = apply_gesture_event(machine_, *parts_.opener, GestureEvent::released(key, m.time), m.time, context_);
    platform::stage_log_write(kKeyEdge, fmt::format("{} released (key-up lost: {}) effect={} take={}", binding_label(index),
                                                    name, gesture_actions_text(actions), take_phase_name(machine_.phase)));
  }
  if (m.event >= 2) {
    platform::stage_log_write(
        "hotkey recovery",
        m.reclaim ? fmt::format("scheduled after {} (released {} stale hold(s))", name, m.held.size())
                  : fmt::format("{}): no reinstall, reclaim is off (released {} stale hold(s))", name, m.held.size()));
  }
}

void DictationController::on_microphone_event(const msg::MicrophoneEvent& m) {
  const double now = parts_.clock.now_ms();
  const auto is_live = [&](TakeId id) { return machine_.phase == TakePhase::live && id == machine_.take_id; };
  std::visit(
      Overloaded{
          [&](const msg::MicrophoneReady& e) {
            auto actions = apply_gesture_event(machine_, *parts_.opener, GestureEvent::ready(e.take), now, context_);
            if (is_live(e.take) && !parts_.ask.is_ask_take(e.take)) {
              parts_.services.publish_pill(e.take, PillState{PillListening{"Listening"}});
            }
            platform::stage_log_write(
                kTakeStage, fmt::format("take=g{} microphone ready effect={}", e.take, gesture_actions_text(actions)));
          },
          [&](const msg::SpeechHeard& e) {
            if (!is_live(e.take)) return;
            gesture_step(machine_, GestureEvent::speech_heard());
            platform::stage_log_write(kTakeStage, fmt::format("take=g{} speech heard", e.take));
          },
          [&](const msg::AudioSealed& e) {
            parts_.opener->take_audio_sealed(e.take);
            if (is_live(e.take)) apply(GestureEvent::reset(now), now);
            const auto* state = parts_.state.get();
            platform::stage_log_write(
                kTakeStage,
                fmt::format("take=g{} audio sealed: {} samples ({:.2f} s at 16 kHz) complete={} peak={} (hook: {} keys, "
                            "{} over 1 ms, slowest {} us)",
                            e.take, e.samples, static_cast<double>(e.samples) / 16000.0, e.complete, e.peak,
                            state->hook_keys.load(), state->hook_slow_keys.load(), state->hook_slowest_us.load()));
            apply(GestureEvent::take_ended(e.take, now), now);
          },
          [&](const msg::MicrophoneFault& e) {
            platform::stage_log_write(kTakeStage, fmt::format("take=g{} microphone fault: {}", e.take, e.reason));
            if (machine_.phase == TakePhase::finishing && e.take == machine_.take_id) {
              if (is_startup_timeout(e.reason) && parts_.opener->let_go_take_slot(e.take)) {
                platform::stage_log_write(
                    kTakeStage, fmt::format("take=g{} microphone let go after its release: the slot frees now", e.take));
                apply(GestureEvent::take_ended(e.take, now), now);
              }
              return;
            }
            if (!is_live(e.take)) return;
            const bool was_ready = machine_.microphone_ready;
            const bool ask = parts_.ask.is_ask_take(e.take);
            end_live("microphone_fault", now);
            if (is_startup_timeout(e.reason) && parts_.opener->let_go_take_slot(e.take)) {
              platform::stage_log_write(kTakeStage,
                                        fmt::format("take=g{} microphone let go: the slot frees now", e.take));
              apply(GestureEvent::take_ended(e.take, now), now);
            }
            if (was_ready) return;
            const PillState notice = parts_.services.microphone_error_notice(e.reason);
            if (ask) {
              std::optional<std::string> text;
              if (const auto* n = std::get_if<PillNotice>(&notice.state)) text = n->title;
              parts_.ask.finish(e.take, AskOutcome{"no_microphone", text});
            } else {
              parts_.gauges.last_microphone_failure.store(e.take);
              parts_.services.publish_pill(e.take, notice);
            }
          },
          [&](const msg::LongestTake& e) {
            if (!is_live(e.take)) return;
            platform::stage_log_write(
                kTakeStage, fmt::format("take=g{} reached every dictation's limit ({} s): it finishes now and its words "
                                        "are typed, as Stop Dictation would",
                                        e.take, 600));
            end_live("longest_take", now);
          },
          [&](const msg::TakeNote& e) {
            if (!is_live(e.take) || parts_.ask.is_ask_take(e.take)) return;
            parts_.services.set_take_note(e.take, e.text);
            if (e.text) platform::stage_log_write(kTakeStage, fmt::format("take=g{} {}", e.take, *e.text));
          },
      },
      m.event);
}

void DictationController::on_administrator_window(const msg::AdministratorWindow& m) {
  if (machine_.phase != TakePhase::live) return;
  const bool ask = parts_.ask.is_ask_take(machine_.take_id);
  const bool hands_free = std::ranges::any_of(
      machine_.bindings, [](const HeldBinding& b) { return !b.key.ask && b.state.latched; });
  if (hands_free && !ask) {
    platform::stage_log_write(kKeyEdge,
                              "an administrator window took focus: the hands-free dictation goes on (a tap of its "
                              "shortcut ends it once another window has focus, or the tray's Stop Dictation at any time)");
    return;
  }
  const TakeId take = machine_.take_id;
  end_live("administrator_window", m.time);
  if (!ask) {
    parts_.services.publish_pill(
        take, PillState{PillNotice{"warning", "Recording stopped",
                                   "An administrator window took focus, and Windows doesn't let Zuvo hear your shortcut there.",
                                   true, std::nullopt}});
  }
}

void DictationController::on_cancel() {
  const double now = parts_.clock.now_ms();
  std::optional<TakeId> ended;
  if (live_dictation_take()) {
    ended = machine_.take_id;
    end_live("cancelled", now);
  }
  if (tray_key_held_) key_edge(kTrayKey, false, now);
  parts_.services.post_take_signal(TakeSignal{TakeCancel{ended}});
  tray_key_held_ = false;
}

void DictationController::try_apply_pending() {
  if (!pending_) return;
  // A new mode or binding set waits until no take runs and no key is held.
  if (machine_.phase != TakePhase::idle || gesture_any_down(machine_) || gesture_any_latched(machine_)) return;
  if (!parts_.services.apply_shortcut_settings(*pending_)) return;
  const auto mode = static_cast<GestureMode>(std::min<std::uint8_t>(pending_->mode, 2));
  parts_.state->set_mode(mode);
  parts_.state->set_dictation_bindings(pending_->bindings);
  gesture_step(machine_, GestureEvent::set_mode(mode));
  pending_.reset();
}

void DictationController::post_message_work() {
  const bool busy = machine_.phase != TakePhase::idle || gesture_any_latched(machine_) || gesture_any_down(machine_);
  parts_.state->busy.store(busy);
  parts_.gauges.current_take.store(machine_.phase == TakePhase::idle ? 0 : machine_.take_id);
  parts_.gauges.phase.store(static_cast<std::uint8_t>(machine_.phase));

  try_apply_pending();

  const bool dictating = live_dictation_take();
  if (dictating && machine_.microphone_ready && hands_free_hint_take_ != machine_.take_id &&
      std::ranges::any_of(machine_.bindings, [](const HeldBinding& b) { return !b.key.ask && b.state.latched; })) {
    const auto label = parts_.services.first_dictation_binding_label();
    parts_.services.publish_pill(
        machine_.take_id,
        PillState{PillHandsFree{static_cast<std::uint64_t>(std::max<std::int64_t>(parts_.services.unix_ms_now(), 0)),
                                std::nullopt, 0, label.value_or("the shortcut")}});
    hands_free_hint_take_ = machine_.take_id;
  }

  if (dictating != last_dictating_) {
    last_dictating_ = dictating;
    parts_.gauges.dictating.store(dictating);
    parts_.services.refresh_tray_start_stop(dictating);
    if (parts_.gauges.escape_armed.exchange(dictating) != dictating) parts_.services.post_escape_state(dictating);
  }

  const bool live = machine_.phase == TakePhase::live;
  if (live != keeping_awake_) {
    parts_.execution_state.set_thread_execution_state(live ? os::kEsKeepAwake : os::kEsContinuous);
    keeping_awake_ = live;
  }
}

void dictation_controller_loop(ControllerReceiver receiver, DictationController& controller) {
  while (auto message = receiver.receive()) controller.handle(std::move(*message));
}

base::Result<base::NamedThread> start_dictation_keys_thread(ControllerReceiver receiver,
                                                            std::shared_ptr<DictationController> controller,
                                                            std::shared_ptr<ShortcutState> state,
                                                            base::ThreadOptions options) {
  auto thread = base::NamedThread::spawn(
      "zuvo-dictation-keys",
      [receiver = std::move(receiver), controller = std::move(controller)]() mutable {
        dictation_controller_loop(std::move(receiver), *controller);
      },
      options);
  if (!thread) {
    platform::stage_log_write("local-mic hotkey", "could not start the key thread — no shortcut will fire");
    if (state) state->status.store(kKeysThreadNotStarted);
  }
  return thread;
}

}  // namespace zuvo::hub::dictation::take
