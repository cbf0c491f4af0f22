#include "core/take_runtime/take_transitions.h"

#include <type_traits>

#include "core/take_runtime/take_admission.h"

namespace zuvo::core::take_runtime {
namespace {

namespace ev = take_event;
using P = TakePhase;
using K = TakeEffectKind;

// Works on a copy of the runtime that becomes the runtime only when the event is accepted, so
// no refusal can leave half a change behind.
class Step {
 public:
  explicit Step(const TakeRuntime& runtime) : next_(runtime) {}

  TakeRuntime& next() { return next_; }
  TakeState& take() { return *next_.take; }
  TakeStepResult& result() { return result_; }

  TakeStepResult refuse(std::string_view code) {
    refused_ = true;
    return take_guard_error(code);
  }
  TakeStepResult accept() {
    result_.accepted = true;
    return std::move(result_);
  }
  bool refused() const { return refused_; }

  void raise(TakeEffect effect) { result_.effects.push_back(raise_take_effect(next_, std::move(effect))); }
  void start_attempt(std::uint8_t route) { raise(TakeEffect{.kind = K::StartAttempt, .route = route}); }
  void settle(std::string_view reason) { raise(TakeEffect{.kind = K::Settle, .reason = std::string(reason)}); }
  void settle_in(P phase, std::string_view reason) {
    take().phase = phase;
    settle(reason);
  }

 private:
  TakeRuntime next_;
  TakeStepResult result_;
  bool refused_ = false;
};

bool quotes_current_effect(const TakeState& take, std::uint64_t effect_id) {
  return effect_id != 0 && effect_id == take.last_effect_id;
}

bool seals_match(const std::optional<SealedSource>& a, const std::optional<SealedSource>& b) { return a == b; }

// ---- Group A: events with their own preconditions.

TakeStepResult on(Step& s, const ev::CaptureReleased&) {
  if (s.take().phase != P::Capturing) return s.refuse("unexpected_event");
  s.take().late_delivery_allowed = true;
  s.take().stop_seen = true;
  return s.accept();
}

TakeStepResult on(Step& s, const ev::CaptureStopped&) {
  if (s.take().phase != P::Capturing) return s.refuse("unexpected_event");
  s.take().stop_seen = true;
  return s.accept();
}

TakeStepResult on(Step& s, ev::RetryRequested& e) {
  TakeState& t = s.take();
  if (e.route != 2 && t.local_recovery_selected) return s.refuse("local_recovery_selected");
  if (t.has_result_class() && t.result_class != 2) return s.refuse("result_already_observed");
  if (t.phase != P::Held) return s.refuse("retry_not_available");
  if (t.restored_incomplete_audio) return s.refuse("incomplete_audio");
  if (!recovery_operation_valid(e.operation)) return s.refuse("invalid_retry_operation");
  if (t.recovery_op && *t.recovery_op != e.operation) return s.refuse("retry_operation_conflict");
  if (t.remote_outcome_pending) return s.refuse("pending_remote_outcome");
  if (e.route == 0 || (e.route == 1 && !e.online_available) || (e.route == 2 && !e.local_available)) {
    return s.refuse("retry_route_unavailable");
  }
  t.recovery_op = e.operation;
  t.route = e.route;
  t.online_retry_allowed = e.online_available && !t.local_recovery_selected;
  t.local_fallback_allowed = e.local_available;
  t.phase = P::Recovering;
  s.raise(TakeEffect{.kind = K::PersistRecoveryOperation, .operation = std::move(e.operation)});
  return s.accept();
}

TakeStepResult on(Step& s, ev::LocalFallbackRequested& e) {
  TakeState& t = s.take();
  if (t.has_result_class()) return s.refuse("result_already_observed");
  if (t.restored_incomplete_audio) return s.refuse("incomplete_audio");
  if (t.phase != P::Held || (!t.remote_outcome_pending && !t.local_recovery_selected)) {
    return s.refuse("local_fallback_not_available");
  }
  if (t.remote_outcome_pending && t.local_recovery_selected) return s.refuse("pending_local_outcome");
  if (!e.local_available) return s.refuse("retry_route_unavailable");
  if (!recovery_operation_valid(e.operation)) return s.refuse("invalid_retry_operation");
  if (!t.local_recovery_selected) {
    // The online operation stays on record: its outcome may still arrive at the service.
    t.previous_op = std::move(t.recovery_op);
    t.recovery_op.reset();
  }
  t.local_recovery_selected = true;
  t.remote_outcome_pending = false;
  t.recovery_op = e.operation;
  t.route = 2;
  t.online_retry_allowed = false;
  t.local_fallback_allowed = true;
  if (t.stop_seen && !t.insertion_closed) t.late_delivery = true;
  t.phase = P::Recovering;
  s.raise(TakeEffect{.kind = K::PersistRecoveryOperation, .operation = std::move(e.operation)});
  return s.accept();
}

TakeStepResult on(Step& s, const ev::Cancel&) {
  s.take().phase = P::Cancelling;
  s.take().insertion_closed = true;
  s.raise(TakeEffect{.kind = K::Discard});
  s.raise(TakeEffect{.kind = K::PersistCancellation});
  return s.accept();
}

TakeStepResult on(Step& s, const ev::DispatchStillValid& e) {
  const TakeState& t = s.take();
  if (t.phase != P::Inserting || !t.dispatch_authorized) return s.refuse("dispatch_not_authorized");
  if (t.insertion_closed) return s.refuse("foreground_deadline");
  if (auto reason = insertion_guard(e.facts, t.late_delivery)) return s.refuse(*reason);
  return s.accept();
}

TakeStepResult on(Step& s, const ev::ForegroundDeadline& e) {
  TakeState& t = s.take();
  if (e.late_ok != 1 || !t.late_delivery_allowed) {
    t.insertion_closed = true;
    t.foreground_class = 4;
  } else if (!t.insertion_closed) {
    t.late_delivery = true;
    t.foreground_class = 3;
  }
  return s.accept();
}

TakeStepResult on(Step& s, ev::ForegroundObserved& e) {
  TakeState& t = s.take();
  if (t.phase == P::Cancelling || t.phase == P::Deleted || t.phase == P::Abandoned) return s.refuse("terminal_take");
  const std::pair<std::uint64_t, std::uint64_t> anchor{e.observation.anchor_at, cleanup_budget_ms(e.observation)};
  if (t.foreground_anchor && *t.foreground_anchor != anchor) return s.refuse("foreground_anchor_changed");
  t.foreground_anchor = anchor;
  e.observation.previous_class = t.insertion_closed && t.foreground_class < 3 ? 4 : t.foreground_class;
  const ForegroundDecision decision = decide_foreground(e.observation);
  t.foreground_class = decision.decision_class;
  if (decision.decision_class == 4) {
    t.insertion_closed = true;
  } else if (decision.decision_class == 3) {
    if (!decision.reason && t.late_delivery && t.late_delivery_allowed && !t.insertion_closed) {
      // Late delivery already granted: the text may still go in.
    } else if (decision.reason == "foreground_deadline" && t.late_delivery_allowed && !t.insertion_closed) {
      t.late_delivery = true;
    } else {
      t.insertion_closed = true;
    }
  }
  s.result().foreground = decision;
  return s.accept();
}

// ---- Group B: terminal check, effect id, required phase, then the rule.

TakeStepResult on(Step& s, ev::RecoveryOperationPersisted& e) {
  TakeState& t = s.take();
  if (!t.recovery_op || *t.recovery_op != e.operation) return s.refuse("retry_operation_conflict");
  if (e.persisted) {
    t.phase = P::Sealed;
    t.result_class = kNoResultClass;
    t.remote_outcome_pending = false;
    s.start_attempt(t.route);
  } else {
    t.recovery_op.reset();
    s.settle_in(P::Held, "persistence_failed");
  }
  return s.accept();
}

TakeStepResult on(Step& s, const ev::CancellationPersisted& e) {
  TakeState& t = s.take();
  if (e.persisted) {
    t.phase = P::Deleted;
    t.result_class = kNoResultClass;
    s.raise(TakeEffect{.kind = K::Deleted});
  } else {
    s.settle("persistence_failed");
  }
  return s.accept();
}

TakeStepResult on(Step& s, ev::AudioSealed& e) {
  TakeState& t = s.take();
  if (e.seal && !sealed_source_valid_for(*e.seal, t.identity.uid)) return s.refuse("invalid_seal");
  t.seal = std::move(e.seal);
  t.phase = P::Sealed;
  s.start_attempt(t.route);
  return s.accept();
}

TakeStepResult on(Step& s, ev::SealPersisted& e) {
  TakeState& t = s.take();
  if (!e.persisted) return s.refuse("persistence_failed");
  if (!e.seal || !t.seal || *e.seal != *t.seal) return s.refuse("invalid_seal");
  if (t.seal_record_sent) return s.accept();
  t.seal_record_sent = true;
  // The record is written beside the running attempt: the id the take awaits stays the attempt's.
  const std::uint64_t awaited = t.last_effect_id;
  s.raise(TakeEffect{.kind = K::SealedRecord, .seal = std::move(e.seal)});
  s.take().last_effect_id = awaited;
  return s.accept();
}

TakeStepResult on(Step& s, const ev::RecognitionOutcome& e) {
  TakeState& t = s.take();
  t.remote_outcome_pending = e.result_class == 5;
  if (e.result_class == 5) {
    t.phase = P::Unresolved;
    s.raise(TakeEffect{.kind = K::NoUsableResult});
    return s.accept();
  }
  if (e.result_class == 4) {
    std::optional<std::uint8_t> next_route;
    if (t.route == 0 && e.failure_rank <= 3 && !e.no_online_escalation && t.online_retry_allowed) {
      next_route = 1;
    } else if (t.route != 2 && t.local_fallback_allowed) {
      next_route = 2;
    }
    if (!next_route) {
      t.phase = P::Unresolved;
      s.raise(TakeEffect{.kind = K::NoUsableResult});
      return s.accept();
    }
    t.route = *next_route;
    if (t.stop_seen && !t.insertion_closed) t.late_delivery = true;
    s.start_attempt(t.route);
    return s.accept();
  }
  t.result_class = e.result_class;
  t.phase = P::Recognized;
  s.raise(TakeEffect{.kind = K::ResultClassified, .result_class = e.result_class});
  return s.accept();
}

TakeStepResult on(Step& s, const ev::ResultPersisted& e) {
  TakeState& t = s.take();
  const bool matches = seals_match(e.seal, t.seal);
  const bool from_unresolved = t.phase == P::Unresolved;
  if (!e.persisted && from_unresolved && matches) return s.refuse("persistence_failed");
  if (!e.persisted || !matches) {
    s.settle_in(P::Settled, "persistence_failed");
    return s.accept();
  }
  if (t.result_class == 2 || (from_unresolved && !t.remote_outcome_pending)) t.recovery_op.reset();
  P phase = P::Settled;
  if (from_unresolved) {
    phase = P::Held;
  } else if (t.result_class == 0) {
    phase = t.insertion_closed ? P::Settled : P::Durable;
  } else if (t.result_class == 2) {
    phase = P::Held;
  }
  t.phase = phase;
  if (!t.seal_record_sent && t.seal) {
    t.seal_record_sent = true;
    s.raise(TakeEffect{.kind = K::SealedRecord, .seal = t.seal});
  }
  if (phase == P::Durable) {
    s.raise(TakeEffect{.kind = K::ReadyToDispatch});
  } else {
    s.settle(from_unresolved ? "held_recovery" : "history_only");
  }
  return s.accept();
}

TakeStepResult on(Step& s, const ev::DispatchCheck& e) {
  TakeState& t = s.take();
  if (auto reason = dispatch_guard(e.facts, e.facts.relaxed || t.late_delivery)) {
    s.settle_in(P::Settled, *reason);
  } else if (t.insertion_closed) {
    s.settle_in(P::Settled, "foreground_deadline");
  } else {
    t.dispatch_authorized = e.authorize_on_pass || t.late_delivery;
    t.phase = P::AwaitingAuthorization;
    s.raise(TakeEffect{.kind = K::RequestAuthorization});
  }
  return s.accept();
}

TakeStepResult on(Step& s, const ev::DispatchDecision& e) {
  TakeState& t = s.take();
  std::optional<std::string_view> reason;
  if (e.review_required) {
    reason = "review_required";
  } else if (!e.newest_capture) {
    reason = "newer_capture";
  } else if (e.privacy_locked) {
    reason = "privacy_locked";
  } else if (!e.online_routing_unchanged) {
    reason = "online_routing_changed";
  } else if (t.late_delivery) {
    reason = "no_capture_target";
  } else if (t.insertion_closed) {
    reason = "foreground_deadline";
  }
  if (reason) {
    s.settle_in(P::Settled, *reason);
  } else {
    t.dispatch_authorized = true;
    t.phase = P::AwaitingAuthorization;
    s.raise(TakeEffect{.kind = K::RequestAuthorization});
  }
  return s.accept();
}

TakeStepResult on(Step& s, const ev::InsertionAuthorization& e) {
  TakeState& t = s.take();
  if (e.authorized == 1 && !t.insertion_closed) {
    t.phase = P::Authorized;
    s.raise(TakeEffect{.kind = K::InsertionAuthorized});
  } else {
    s.settle_in(P::Settled, "insertion_not_authorized");
  }
  return s.accept();
}

TakeStepResult on(Step& s, const ev::InsertionCheck& e) {
  TakeState& t = s.take();
  if (auto reason = insertion_guard(e.facts, t.late_delivery)) {
    s.settle_in(P::Settled, *reason);
  } else if (t.insertion_closed) {
    s.settle_in(P::Settled, "foreground_deadline");
  } else {
    t.phase = P::Inserting;
    s.raise(TakeEffect{.kind = K::InsertNow});
  }
  return s.accept();
}

TakeStepResult on(Step& s, const ev::InsertionOutcome& e) {
  s.take().phase = P::Settled;
  if (e.outcome == 2) {
    s.settle("insertion_ambiguous");
  } else if (e.outcome != 0) {
    s.settle("insertion_failed");
  }
  return s.accept();
}

TakeStepResult on(Step& s, const ev::Abandon&) {
  s.take().phase = P::Abandoned;
  s.raise(TakeEffect{.kind = K::Discard});
  return s.accept();
}

// Admission events never reach here.
TakeStepResult on(Step& s, const ev::Begin&) { return s.refuse("unexpected_event"); }
TakeStepResult on(Step& s, const ev::Restore&) { return s.refuse("unexpected_event"); }
TakeStepResult on(Step& s, const ev::AccountEpochChanged&) { return s.refuse("unexpected_event"); }

template <class E>
constexpr bool kGroupB =
    std::is_same_v<E, ev::RecoveryOperationPersisted> || std::is_same_v<E, ev::CancellationPersisted> ||
    std::is_same_v<E, ev::AudioSealed> || std::is_same_v<E, ev::SealPersisted> ||
    std::is_same_v<E, ev::RecognitionOutcome> || std::is_same_v<E, ev::ResultPersisted> ||
    std::is_same_v<E, ev::DispatchCheck> || std::is_same_v<E, ev::DispatchDecision> ||
    std::is_same_v<E, ev::InsertionAuthorization> || std::is_same_v<E, ev::InsertionCheck> ||
    std::is_same_v<E, ev::InsertionOutcome> || std::is_same_v<E, ev::Abandon>;

template <class E>
constexpr bool kQuotesEffect = kGroupB<E> && !std::is_same_v<E, ev::AudioSealed> && !std::is_same_v<E, ev::Abandon>;

// The group-B phase rule of each event kind.
template <class E>
bool phase_fits(const TakeState& t, const E& e) {
  const P p = t.phase;
  if constexpr (std::is_same_v<E, ev::RecoveryOperationPersisted>) return p == P::Recovering;
  if constexpr (std::is_same_v<E, ev::CancellationPersisted>) return p == P::Cancelling;
  if constexpr (std::is_same_v<E, ev::AudioSealed>) return p == P::Capturing;
  if constexpr (std::is_same_v<E, ev::SealPersisted> || std::is_same_v<E, ev::RecognitionOutcome>) {
    return p == P::Sealed;
  }
  if constexpr (std::is_same_v<E, ev::ResultPersisted>) return p == P::Recognized || p == P::Unresolved;
  if constexpr (std::is_same_v<E, ev::DispatchCheck> || std::is_same_v<E, ev::DispatchDecision>) {
    return p == P::Durable;
  }
  if constexpr (std::is_same_v<E, ev::InsertionAuthorization>) return p == P::AwaitingAuthorization;
  if constexpr (std::is_same_v<E, ev::InsertionCheck>) return p == P::Authorized && t.dispatch_authorized;
  if constexpr (std::is_same_v<E, ev::InsertionOutcome>) {
    // With the dispatch authorised, an outcome before the insertion check can only be a failure.
    return p == P::Inserting || (p == P::Authorized && (!t.dispatch_authorized || e.outcome == 1));
  }
  (void)e;
  return true;
}

}  // namespace

TakeStepResult apply_take_transition(TakeRuntime& runtime, TakeEvent& event) {
  Step step(runtime);
  TakeStepResult result = std::visit(
      [&step](auto& body) -> TakeStepResult {
        using E = std::decay_t<decltype(body)>;
        if constexpr (kGroupB<E>) {
          const TakeState& t = step.take();
          if (t.phase == P::Held || t.phase == P::Deleted || t.phase == P::Settled || t.phase == P::Abandoned) {
            return step.refuse("terminal_take");
          }
          if constexpr (kQuotesEffect<E>) {
            if (!quotes_current_effect(t, body.effect_id)) return step.refuse("stale_effect");
          }
          if (!phase_fits(t, body)) return step.refuse("unexpected_event");
        }
        return on(step, body);
      },
      event.body);
  if (!step.refused()) runtime = std::move(step.next());
  return result;
}

}  // namespace zuvo::core::take_runtime
