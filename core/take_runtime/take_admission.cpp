#include "core/take_runtime/take_admission.h"

#include <type_traits>

#include "core/take_runtime/take_transitions.h"

namespace zuvo::core::take_runtime {
namespace {

namespace ev = take_event;

// One step raises at most three effects; past this no step may start.
constexpr std::uint64_t kLastUsableCounter = 18446744073709551611ULL;  // 2^64 - 5
constexpr std::size_t kMaxUidBytes = 128;
constexpr std::size_t kMaxEpochBytes = 1024;

TakeStepResult accepted() {
  TakeStepResult result;
  result.accepted = true;
  return result;
}

// Begin and Restore: a uid of 1 to 128 bytes, made under the current account epoch.
bool admissible_identity(const TakeRuntime& runtime, const TakeKey& key) {
  return !key.uid.empty() && key.uid.size() <= kMaxUidBytes && key.account_epoch == runtime.account_epoch;
}

TakeStepResult begin(TakeRuntime& runtime, TakeKey&& key, const ev::Begin& e) {
  if (!admissible_identity(runtime, key)) return take_guard_error("invalid_identity");
  if (runtime.take) {
    if (runtime.take->identity == key) return take_guard_error("duplicate_take");
    if (!take_phase_finished(runtime.take->phase)) return take_guard_error("take_busy");
  }
  if (key.capture_generation <= runtime.last_capture_generation) return take_guard_error("stale_capture_generation");
  runtime.last_capture_generation = key.capture_generation;
  TakeState& take = runtime.take.emplace();
  take.identity = std::move(key);
  take.online_retry_allowed = e.online_retry_allowed;
  take.local_fallback_allowed = e.local_fallback_allowed;
  take.insertion_closed = e.insertion_closed;
  take.route = e.route;
  take.early_phase = true;
  return accepted();
}

bool restore_flags_consistent(const ev::Restore& e) {
  if (e.result_class == 4 || e.result_class == 5) return false;
  if ((e.incomplete_audio || e.deleted) && e.result_class) return false;
  if (!e.incomplete_audio && !e.deleted && e.remote_pending && e.result_class) return false;
  return true;
}

TakeStepResult restore(TakeRuntime& runtime, TakeKey&& key, ev::Restore& e) {
  if (!admissible_identity(runtime, key)) return take_guard_error("invalid_identity");
  if (runtime.take) return take_guard_error("take_busy");
  if (e.seal && !sealed_source_valid_for(*e.seal, key.uid)) return take_guard_error("invalid_seal");
  if (!restore_flags_consistent(e)) return take_guard_error("invalid_restore");
  if (e.recovery_op && !recovery_operation_valid(*e.recovery_op)) return take_guard_error("invalid_restore");
  if (e.previous_op && !recovery_operation_valid(*e.previous_op)) return take_guard_error("invalid_restore");

  runtime.last_capture_generation = key.capture_generation;
  TakeState& take = runtime.take.emplace();
  take.identity = std::move(key);
  take.restored_incomplete_audio = e.incomplete_audio;
  take.local_recovery_selected = e.local_recovery_selected;
  take.route = e.local_recovery_selected ? 2 : 1;
  if (e.remote_pending) {
    take.remote_outcome_pending = true;
  } else if (!e.recovery_op || e.local_recovery_selected) {
    take.remote_outcome_pending = false;
  } else {
    // An online operation was stored without a result: its outcome may still be at the service.
    take.remote_outcome_pending = !e.result_class;
  }
  take.insertion_closed = true;
  take.foreground_class = 3;
  take.result_class = e.result_class.value_or(kNoResultClass);
  take.seal = std::move(e.seal);
  take.recovery_op = std::move(e.recovery_op);
  take.previous_op = std::move(e.previous_op);

  std::string_view reason;
  if (e.deleted) {
    take.phase = TakePhase::Deleted;
    reason = "deleted";
  } else if (!e.result_class) {
    take.phase = TakePhase::Held;
    reason = e.incomplete_audio ? "incomplete_audio" : "held_recovery";
  } else {
    take.phase = *e.result_class == 2 ? TakePhase::Held : TakePhase::Settled;
    reason = "history_only";
  }
  TakeStepResult result = accepted();
  result.effects.push_back(
      raise_take_effect(runtime, TakeEffect{.kind = TakeEffectKind::Settle, .reason = std::string(reason)}));
  return result;
}

TakeStepResult change_epoch(TakeRuntime& runtime, ev::AccountEpochChanged& e) {
  if (e.account_epoch.empty() || e.account_epoch.size() > kMaxEpochBytes) {
    return take_guard_error("invalid_account_epoch");
  }
  if (e.account_epoch == runtime.account_epoch) return accepted();
  TakeStepResult result = accepted();
  if (runtime.take) {
    runtime.take->phase = TakePhase::Abandoned;
    result.effects.push_back(raise_take_effect(runtime, TakeEffect{.kind = TakeEffectKind::Discard}));
    // The take leaves the runtime here, so no later step could tell its attempt to stop.
    if (runtime.take->attempt && runtime.take->attempt->attempt_current) {
      runtime.take->attempt->attempt_current->store(false);
    }
  }
  runtime.account_epoch = std::move(e.account_epoch);
  runtime.take.reset();
  runtime.last_capture_generation = 0;
  return result;
}

void post_step(TakeRuntime& runtime, TakeStepResult& result) {
  if (!runtime.take) return;
  TakeState& take = *runtime.take;
  result.late_delivery_pending = result.accepted && take.late_delivery && !take.insertion_closed;
  if (static_cast<std::uint8_t>(take.phase) >= 2) take.early_phase = false;
  if (take.attempt && (take.phase != TakePhase::Sealed || take.last_effect_id != take.attempt->effect_id) &&
      take.attempt->attempt_current) {
    take.attempt->attempt_current->store(false);
  }
}

TakeStepResult dispatch(TakeRuntime& runtime, TakeEvent& event) {
  if (runtime.effect_counter > kLastUsableCounter) return take_guard_error("effect_ids_exhausted");
  if (auto* e = std::get_if<ev::Begin>(&event.body)) return begin(runtime, std::move(event.identity), *e);
  if (auto* e = std::get_if<ev::Restore>(&event.body)) return restore(runtime, std::move(event.identity), *e);
  if (auto* e = std::get_if<ev::AccountEpochChanged>(&event.body)) return change_epoch(runtime, *e);
  if (!runtime.take) return take_guard_error("no_take");
  if (event.identity != runtime.take->identity || event.identity.account_epoch != runtime.account_epoch) {
    return take_guard_error("stale_identity");
  }
  return apply_take_transition(runtime, event);
}

}  // namespace

TakeStepResult take_guard_error(std::string_view code) {
  TakeStepResult result;
  result.error = std::string(code);
  return result;
}

TakeStepResult apply_take_event(TakeRuntime& runtime, TakeEvent event) {
  TakeStepResult result = dispatch(runtime, event);
  post_step(runtime, result);
  return result;
}

}  // namespace zuvo::core::take_runtime
