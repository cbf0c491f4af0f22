#pragma once
// The identity session: the one authority on the identity under which this installation records
// speech. A state machine without input or output of its own: the session store feeds it one
// event at a time and carries out the returned effects in list order (write the record, open or
// close admission of takes, hand out a capture reservation). Writes are ahead of use: one pending
// write at a time, acknowledged by its sequence number. Not synchronised: the owner serialises
// calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "core/identity/session/identity_types.h"
#include "core/identity/session/source_identity.h"

namespace zuvo::core::identity {

// Stored as its number, in this order.
enum class TransitionReason : std::uint8_t {
  sign_in,
  sign_out,
  account_switched,
  revoked,
  scope_reconciled,
  fresh_installation,
};
std::string_view transition_reason_name(TransitionReason reason);

struct TransitionNote {
  TransitionReason reason = TransitionReason::fresh_installation;
  std::optional<std::uint64_t> from_generation;  // absent when no identity was left
  friend bool operator==(const TransitionNote&, const TransitionNote&) = default;
};

// The persisted form; its file and JSON belong to the session store.
struct StoredRecord {
  std::uint32_t format_version = 1;
  InstallationUuid installation_uuid;
  AccountScope account_scope;
  std::uint64_t generation = 1;
  std::uint64_t capture_high_water = 0;
  std::uint64_t write_sequence = 1;
  TransitionNote last_transition;
  friend bool operator==(const StoredRecord&, const StoredRecord&) = default;
};

// Fails with "future_format", "invalid_environment", "invalid_backend_subject" or "corrupt_record".
base::Status validate_stored_record(const StoredRecord& record);

// The receipt of a durable capture generation, carried by the finished capture.
struct CaptureReservation {
  SourceIdentity source;
  std::string binding_text;
  InstallationUuid installation_uuid;
  std::uint64_t session_generation = 0;
  std::uint64_t capture_generation = 0;
  std::uint64_t write_sequence = 0;
  friend bool operator==(const CaptureReservation&, const CaptureReservation&) = default;
};

enum class SessionPhase : std::uint8_t { not_loaded, awaiting_scope, available, transitioning, unavailable };

// Events.
enum class LoadResult : std::uint8_t { record, empty, corrupt, future_format, unreadable };
struct Load {
  std::optional<StoredRecord> record;
  LoadResult result = LoadResult::empty;
  std::optional<AccountScope> credential_scope;  // the scope the hub vouches for now
  InstallationUuid new_installation;             // used when the store is empty
};
struct ResolveScope { AccountScope scope; };
struct SignedIn { AccountScope scope; };
struct AccountSwitched { AccountScope scope; };
struct SignedOut {};
struct Revoked {};
struct AllocateCapture {
  SourceIdentityRequest request;
  std::string binding_text;  // the binding the caller believes is current
};
struct PersistenceAck {
  std::uint64_t sequence = 0;
  bool success = false;
};
using SessionEvent =
    std::variant<Load, ResolveScope, SignedIn, AccountSwitched, SignedOut, Revoked, AllocateCapture, PersistenceAck>;

// Effects.
struct CloseAdmission {
  friend bool operator==(const CloseAdmission&, const CloseAdmission&) = default;
};
struct Persist {
  StoredRecord record;
  std::uint64_t sequence = 0;  // to send back in PersistenceAck once the write is durable
  friend bool operator==(const Persist&, const Persist&) = default;
};
struct OpenAdmission {
  SessionIdentity identity;
  friend bool operator==(const OpenAdmission&, const OpenAdmission&) = default;
};
struct ReservationAcknowledged {
  CaptureReservation reservation;
  friend bool operator==(const ReservationAcknowledged&, const ReservationAcknowledged&) = default;
};
struct ReservationRefused {
  std::string reason;  // "superseded"
  friend bool operator==(const ReservationRefused&, const ReservationRefused&) = default;
};
struct Unavailable {
  std::string reason;
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
using SessionEffect =
    std::variant<CloseAdmission, Persist, OpenAdmission, ReservationAcknowledged, ReservationRefused, Unavailable>;

// The store's log word: "close_admission", "persist", "open_admission", "reservation_acknowledged",
// "reservation_refused:<reason>", "unavailable:<reason>".
std::string session_effect_log_text(const SessionEffect& effect);

enum class PendingKind : std::uint8_t { none, transition, reservation };

struct SessionSnapshot {
  SessionPhase phase = SessionPhase::not_loaded;
  std::optional<SessionIdentity> identity;  // in awaiting_scope, available and transitioning only
  std::uint64_t capture_high_water = 0;
  std::uint64_t write_sequence = 0;
  std::uint64_t pending_sequence = 0;
  PendingKind pending = PendingKind::none;
  std::optional<std::string> last_failure;
  friend bool operator==(const SessionSnapshot&, const SessionSnapshot&) = default;
};

struct SessionOutcome {
  bool accepted = false;
  std::string refusal;  // the code when not accepted
  std::vector<SessionEffect> effects;
  SessionSnapshot snapshot;
};

class IdentitySession {
 public:
  // A refused event changes nothing and returns its code; an accepted one returns its effects.
  SessionOutcome apply(const SessionEvent& event);
  SessionSnapshot snapshot() const;

 private:
  struct PendingTransition {
    TransitionNote note;
    SessionIdentity target;
  };
  using PendingWrite = std::variant<std::monostate, PendingTransition, CaptureReservation>;

  SessionOutcome on_load(const Load& event);
  SessionOutcome on_resolve(const AccountScope& scope);
  SessionOutcome on_sign_in(const AccountScope& scope, TransitionReason reason);
  SessionOutcome on_sign_out(TransitionReason reason);
  SessionOutcome on_allocate(const AllocateCapture& event);
  SessionOutcome on_ack(const PersistenceAck& event);

  SessionOutcome accept(std::vector<SessionEffect> effects) const;
  SessionOutcome refuse(std::string code) const;
  void fail(std::vector<SessionEffect>& effects, std::string reason);
  void open(std::vector<SessionEffect>& effects);
  SessionOutcome begin_transition(const AccountScope& target, TransitionReason reason);
  StoredRecord record_of(const SessionIdentity& identity) const;

  SessionPhase phase_ = SessionPhase::not_loaded;
  std::optional<SessionIdentity> identity_;
  std::optional<InstallationUuid> installation_;
  TransitionNote last_transition_;
  std::uint64_t capture_high_water_ = 0;
  std::uint64_t write_sequence_ = 0;
  PendingWrite pending_;
  std::uint64_t pending_sequence_ = 0;
  std::optional<std::string> last_failure_;
};

}  // namespace zuvo::core::identity
