#include "core/identity/session/identity_session.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/identity/session/session_binding.h"

namespace zuvo::core::identity {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

[[noreturn]] void broken_invariant(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string_view transition_reason_name(TransitionReason reason) {
  static constexpr std::array<std::string_view, 6> kNames = {
      "sign_in", "sign_out", "account_switched", "revoked", "scope_reconciled", "fresh_installation"};
  return kNames[static_cast<std::size_t>(reason)];
}

base::Status validate_stored_record(const StoredRecord& record) {
  if (record.format_version != 1) return base::fail("future_format");
  if (auto scope = check_account_scope(record.account_scope); !scope) return scope;
  if (record.generation == 0 || record.write_sequence == 0) return base::fail("corrupt_record");
  return base::ok();
}

std::string session_effect_log_text(const SessionEffect& effect) {
  return std::visit(Overloaded{
                        [](const CloseAdmission&) { return std::string("close_admission"); },
                        [](const Persist&) { return std::string("persist"); },
                        [](const OpenAdmission&) { return std::string("open_admission"); },
                        [](const ReservationAcknowledged&) { return std::string("reservation_acknowledged"); },
                        [](const ReservationRefused& e) { return "reservation_refused:" + e.reason; },
                        [](const Unavailable& e) { return "unavailable:" + e.reason; },
                    },
                    effect);
}

SessionSnapshot IdentitySession::snapshot() const {
  SessionSnapshot s;
  s.phase = phase_;
  if (phase_ == SessionPhase::awaiting_scope || phase_ == SessionPhase::available ||
      phase_ == SessionPhase::transitioning) {
    s.identity = identity_;
  }
  if (phase_ == SessionPhase::available && !identity_) broken_invariant("available phase holds an identity");
  s.capture_high_water = capture_high_water_;
  s.write_sequence = write_sequence_;
  s.pending_sequence = pending_sequence_;
  s.pending = std::holds_alternative<PendingTransition>(pending_)    ? PendingKind::transition
              : std::holds_alternative<CaptureReservation>(pending_) ? PendingKind::reservation
                                                                     : PendingKind::none;
  s.last_failure = last_failure_;
  return s;
}

SessionOutcome IdentitySession::apply(const SessionEvent& event) {
  return std::visit(Overloaded{
                        [&](const Load& e) { return on_load(e); },
                        [&](const ResolveScope& e) { return on_resolve(e.scope); },
                        [&](const SignedIn& e) { return on_sign_in(e.scope, TransitionReason::sign_in); },
                        [&](const AccountSwitched& e) {
                          return on_sign_in(e.scope, TransitionReason::account_switched);
                        },
                        [&](const SignedOut&) { return on_sign_out(TransitionReason::sign_out); },
                        [&](const Revoked&) { return on_sign_out(TransitionReason::revoked); },
                        [&](const AllocateCapture& e) { return on_allocate(e); },
                        [&](const PersistenceAck& e) { return on_ack(e); },
                    },
                    event);
}

SessionOutcome IdentitySession::accept(std::vector<SessionEffect> effects) const {
  return SessionOutcome{true, {}, std::move(effects), snapshot()};
}

SessionOutcome IdentitySession::refuse(std::string code) const { return SessionOutcome{false, std::move(code), {}, snapshot()}; }

void IdentitySession::fail(std::vector<SessionEffect>& effects, std::string reason) {
  phase_ = SessionPhase::unavailable;
  last_failure_ = reason;
  pending_ = std::monostate{};
  effects.push_back(Unavailable{std::move(reason)});
}

void IdentitySession::open(std::vector<SessionEffect>& effects) {
  if (!identity_) broken_invariant("open requires an identity");
  phase_ = SessionPhase::available;
  last_failure_.reset();
  effects.push_back(OpenAdmission{*identity_});
}

StoredRecord IdentitySession::record_of(const SessionIdentity& identity) const {
  return StoredRecord{1,           identity.installation_uuid, identity.account_scope, identity.generation,
                      capture_high_water_, write_sequence_,   last_transition_};
}

SessionOutcome IdentitySession::begin_transition(const AccountScope& target, TransitionReason reason) {
  // A transition that is superseded before its acknowledgement may already be on disk, so the
  // next one takes the number after it rather than reusing it.
  std::optional<std::uint64_t> base;
  if (const auto* pending = std::get_if<PendingTransition>(&pending_)) {
    base = pending->target.generation;
  } else if (identity_) {
    base = identity_->generation;
  }
  if (!base && !installation_) return refuse("not_loaded");

  std::vector<SessionEffect> effects{CloseAdmission{}};
  if (std::holds_alternative<CaptureReservation>(pending_)) effects.push_back(ReservationRefused{"superseded"});
  if (base && *base == kMax) {
    identity_.reset();
    fail(effects, "generation_overflow");
    return accept(std::move(effects));
  }
  const std::uint64_t generation = base ? *base + 1 : 1;
  const InstallationUuid installation = identity_ ? identity_->installation_uuid : *installation_;
  const std::optional<std::uint64_t> from = identity_ ? std::optional(identity_->generation) : std::nullopt;

  last_transition_ = TransitionNote{reason, from};
  ++write_sequence_;
  pending_sequence_ = write_sequence_;
  PendingTransition transition{last_transition_, SessionIdentity{installation, target, generation}};
  const StoredRecord record = record_of(transition.target);
  pending_ = std::move(transition);
  last_failure_.reset();
  phase_ = SessionPhase::transitioning;
  effects.push_back(Persist{record, write_sequence_});
  return accept(std::move(effects));
}

SessionOutcome IdentitySession::on_load(const Load& event) {
  if (phase_ != SessionPhase::not_loaded) return refuse("already_loaded");
  if (event.credential_scope && !check_account_scope(*event.credential_scope)) return refuse("invalid_scope");
  std::vector<SessionEffect> effects;
  switch (event.result) {
    case LoadResult::corrupt:
      fail(effects, "corrupt_store");
      return accept(std::move(effects));
    case LoadResult::future_format:
      fail(effects, "future_format");
      return accept(std::move(effects));
    case LoadResult::unreadable:
      fail(effects, "unreadable_store");
      return accept(std::move(effects));
    case LoadResult::empty:
      if (event.record) return refuse("invalid_load");
      installation_ = event.new_installation;
      if (!event.credential_scope) {
        phase_ = SessionPhase::awaiting_scope;
        return accept({});
      }
      return begin_transition(*event.credential_scope, TransitionReason::fresh_installation);
    case LoadResult::record:
      break;
  }
  if (!event.record) return refuse("invalid_load");
  const StoredRecord& record = *event.record;
  if (auto valid = validate_stored_record(record); !valid) {
    fail(effects, valid.error().code == "future_format" ? "future_format" : "corrupt_store");
    return accept(std::move(effects));
  }
  identity_ = SessionIdentity{record.installation_uuid, record.account_scope, record.generation};
  capture_high_water_ = record.capture_high_water;
  write_sequence_ = record.write_sequence;
  last_transition_ = record.last_transition;
  if (!event.credential_scope) {
    phase_ = SessionPhase::awaiting_scope;
    return accept({});
  }
  if (*event.credential_scope == record.account_scope) {
    open(effects);
    return accept(std::move(effects));
  }
  return begin_transition(*event.credential_scope, TransitionReason::scope_reconciled);
}

SessionOutcome IdentitySession::on_resolve(const AccountScope& scope) {
  if (phase_ != SessionPhase::awaiting_scope) return refuse("not_awaiting_scope");
  if (!check_account_scope(scope)) return refuse("invalid_scope");
  if (!identity_) return begin_transition(scope, TransitionReason::fresh_installation);
  if (identity_->account_scope == scope) {
    std::vector<SessionEffect> effects;
    open(effects);
    return accept(std::move(effects));
  }
  return begin_transition(scope, TransitionReason::scope_reconciled);
}

SessionOutcome IdentitySession::on_sign_in(const AccountScope& scope, TransitionReason reason) {
  if (!is_verified(scope) || !check_account_scope(scope)) return refuse("invalid_scope");
  switch (phase_) {
    case SessionPhase::not_loaded:
      return refuse("not_loaded");
    case SessionPhase::unavailable:
      return refuse("session_unavailable");
    default:
      return begin_transition(scope, reason);
  }
}

SessionOutcome IdentitySession::on_sign_out(TransitionReason reason) {
  if (phase_ == SessionPhase::not_loaded) return refuse("not_loaded");
  if (phase_ == SessionPhase::unavailable) return accept({});
  const auto* transition = std::get_if<PendingTransition>(&pending_);
  const bool nothing_to_leave =
      (transition != nullptr && !is_verified(transition->target.account_scope) && identity_) ||
      (transition == nullptr && identity_ && !is_verified(identity_->account_scope)) ||
      (!identity_ && std::holds_alternative<std::monostate>(pending_) && installation_);
  if (nothing_to_leave) return accept({});
  return begin_transition(AnonymousScope{}, reason);
}

SessionOutcome IdentitySession::on_allocate(const AllocateCapture& event) {
  switch (phase_) {
    case SessionPhase::awaiting_scope:
      return refuse("credential_scope_unverified");
    case SessionPhase::transitioning:
      return refuse("transitioning");
    case SessionPhase::unavailable:
      return refuse("session_unavailable");
    case SessionPhase::not_loaded:
      return refuse("not_loaded");
    case SessionPhase::available:
      break;
  }
  if (!identity_) broken_invariant("available phase holds an identity");
  if (std::holds_alternative<CaptureReservation>(pending_)) return refuse("allocation_busy");
  if (event.binding_text != session_binding_text(*identity_)) return refuse("session_mismatch");
  auto source = convert_source_request(event.request);
  if (!source) return refuse(source.error().code);
  if (capture_high_water_ == kMax) return refuse("capture_generation_exhausted");

  ++write_sequence_;
  pending_sequence_ = write_sequence_;
  CaptureReservation reservation{std::move(*source),        event.binding_text,
                                 identity_->installation_uuid, identity_->generation,
                                 capture_high_water_ + 1,      write_sequence_};
  StoredRecord record = record_of(*identity_);
  record.capture_high_water = reservation.capture_generation;
  pending_ = std::move(reservation);
  return accept({Persist{std::move(record), write_sequence_}});
}

SessionOutcome IdentitySession::on_ack(const PersistenceAck& event) {
  if (std::holds_alternative<std::monostate>(pending_) || event.sequence != pending_sequence_) {
    return refuse("stale_persistence_ack");
  }
  PendingWrite done = std::exchange(pending_, std::monostate{});
  std::vector<SessionEffect> effects;
  if (!event.success) {
    if (std::holds_alternative<CaptureReservation>(done)) effects.push_back(CloseAdmission{});
    identity_.reset();
    fail(effects, "persistence_failed");
    return accept(std::move(effects));
  }
  if (auto* transition = std::get_if<PendingTransition>(&done)) {
    identity_ = std::move(transition->target);
    open(effects);
    return accept(std::move(effects));
  }
  auto& reservation = std::get<CaptureReservation>(done);
  capture_high_water_ = reservation.capture_generation;
  effects.push_back(ReservationAcknowledged{std::move(reservation)});
  return accept(std::move(effects));
}

}  // namespace zuvo::core::identity
