#pragma once
// The records of the per-take state machine: the running take and its runtime, the events the
// hub feeds in, the effects it must carry out and the answer to one step. Plain values; a
// runtime is changed only through `apply_take_event` (take_admission.h) and by its owner's
// attempt bookkeeping, one call at a time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/take_runtime/cleanup_budget.h"
#include "core/take_runtime/insertion_guard.h"
#include "core/take_runtime/take_identity.h"

namespace zuvo::core::take_runtime {

// The sealed audio of a take.
struct SealedSource {
  std::string source{};
  std::string take_uid{};
  std::string sha256{};
  std::uint32_t length = 0;
  friend bool operator==(const SealedSource&, const SealedSource&) = default;
};

// Non-empty source, made for `uid`, 64 hexadecimal digits and a non-zero length.
bool sealed_source_valid_for(const SealedSource& seal, std::string_view uid);

// One recovery attempt that the hub persists before it runs.
struct RecoveryOperation {
  std::string op_id{};   // 1 to 128 bytes
  std::string op_ref{};  // 0 to 128 bytes
  friend bool operator==(const RecoveryOperation&, const RecoveryOperation&) = default;
};

bool recovery_operation_valid(const RecoveryOperation& operation);

enum class TakePhase : std::uint8_t {
  Capturing = 0,
  Sealed = 1,
  Recognized = 2,
  Unresolved = 3,
  Durable = 4,
  AwaitingAuthorization = 5,
  Authorized = 6,
  Inserting = 7,
  Held = 8,
  Recovering = 9,
  Cancelling = 10,
  Deleted = 11,
  Settled = 12,
  Abandoned = 13,
};

// Deleted, Settled or Abandoned: the next admission may replace the take.
bool take_phase_finished(TakePhase phase);

// The recognition attempt the owner is running; the runtime only ever clears `attempt_current`
// (the attempt polls it from its own thread).
struct TakeAttempt {
  std::uint64_t effect_id = 0;
  std::shared_ptr<std::atomic<bool>> attempt_current{};
  friend bool operator==(const TakeAttempt&, const TakeAttempt&) = default;
};

inline constexpr std::uint8_t kNoResultClass = 0xFF;

struct TakeState {
  TakeKey identity{};
  std::optional<std::pair<std::uint64_t, std::uint64_t>> foreground_anchor{};  // anchor, budget ms
  std::optional<SealedSource> seal{};
  std::optional<RecoveryOperation> recovery_op{};
  std::optional<RecoveryOperation> previous_op{};
  std::optional<TakeAttempt> attempt{};
  std::uint64_t last_effect_id = 0;
  bool online_retry_allowed = false;
  bool local_fallback_allowed = false;
  bool insertion_closed = false;
  bool late_delivery_allowed = false;
  bool stop_seen = false;
  bool late_delivery = false;
  bool restored_incomplete_audio = false;
  bool remote_outcome_pending = false;
  bool seal_record_sent = false;
  bool local_recovery_selected = false;
  bool dispatch_authorized = false;
  bool early_phase = false;
  std::uint8_t route = 0;  // 0 first route, 1 online retry, 2 local
  std::uint8_t foreground_class = 0;
  std::uint8_t result_class = kNoResultClass;
  TakePhase phase = TakePhase::Capturing;

  bool has_result_class() const { return result_class != kNoResultClass; }
  friend bool operator==(const TakeState&, const TakeState&) = default;
};

struct TakeRuntime {
  std::optional<TakeState> take{};  // kept when finished, until the next admission
  std::string account_epoch{};
  std::uint64_t effect_counter = 0;  // the last effect id handed out
  std::uint64_t last_capture_generation = 0;
  friend bool operator==(const TakeRuntime&, const TakeRuntime&) = default;
};

enum class TakeEffectKind : std::uint8_t {
  StartAttempt = 0,
  ResultClassified = 1,
  NoUsableResult = 2,
  PersistRecoveryOperation = 3,
  PersistCancellation = 4,
  Deleted = 5,
  SealedRecord = 6,
  ReadyToDispatch = 7,
  RequestAuthorization = 8,
  InsertionAuthorized = 9,
  InsertNow = 10,
  Settle = 11,
  Discard = 12,
};

// One unit of work for the owner. Only the payload member of its kind is set: `route`
// (StartAttempt), `result_class` (ResultClassified), `operation` (PersistRecoveryOperation),
// `seal` (SealedRecord), `reason` (Settle).
struct TakeEffect {
  TakeKey identity{};
  TakeEffectKind kind = TakeEffectKind::Discard;
  std::uint8_t route = 0;
  std::uint8_t result_class = 0;
  std::optional<RecoveryOperation> operation{};
  std::optional<SealedSource> seal{};
  std::string reason{};
  std::uint64_t effect_id = 0;
  friend bool operator==(const TakeEffect&, const TakeEffect&) = default;
};

struct TakeStepResult {
  std::optional<ForegroundDecision> foreground{};  // after an accepted ForegroundObserved only
  std::vector<TakeEffect> effects{};               // in the order the owner must run them
  std::optional<std::string> error{};              // the refusal code
  std::uint32_t format = 1;
  bool accepted = false;
  bool late_delivery_pending = false;
};

// The events, numbered by their place in `TakeEventBody`.
namespace take_event {
struct Begin {
  bool online_retry_allowed = false;
  bool local_fallback_allowed = false;
  bool insertion_closed = false;
  std::uint8_t route = 0;
};
struct CaptureReleased {};
struct CaptureStopped {};
struct Restore {
  std::optional<SealedSource> seal{};
  std::optional<RecoveryOperation> recovery_op{};
  std::optional<RecoveryOperation> previous_op{};
  bool incomplete_audio = false;
  bool deleted = false;
  bool remote_pending = false;
  bool local_recovery_selected = false;
  std::optional<std::uint8_t> result_class{};
};
struct RetryRequested {
  RecoveryOperation operation{};
  bool online_available = false;
  bool local_available = false;
  std::uint8_t route = 0;  // 1 online, 2 local
};
struct LocalFallbackRequested {
  RecoveryOperation operation{};
  bool local_available = false;
};
struct RecoveryOperationPersisted {
  RecoveryOperation operation{};
  std::uint64_t effect_id = 0;
  bool persisted = false;
};
struct Cancel {};
struct CancellationPersisted {
  std::uint64_t effect_id = 0;
  bool persisted = false;
};
struct AudioSealed {
  std::optional<SealedSource> seal{};
};
struct SealPersisted {
  std::optional<SealedSource> seal{};
  std::uint64_t effect_id = 0;
  bool persisted = false;
};
struct RecognitionOutcome {
  std::uint64_t effect_id = 0;
  bool no_online_escalation = false;
  std::uint8_t result_class = 0;   // 0-3 a result, 4 the attempt failed, 5 pending at the service
  std::int8_t failure_rank = -1;  // -1 for none
};
struct ResultPersisted {
  std::optional<SealedSource> seal{};
  std::uint64_t effect_id = 0;
  bool persisted = false;
};
struct DispatchCheck {
  DispatchFacts facts{};
  std::uint64_t effect_id = 0;
  bool authorize_on_pass = false;
};
struct DispatchDecision {
  std::uint64_t effect_id = 0;
  bool review_required = false;
  bool newest_capture = false;
  bool privacy_locked = false;
  bool online_routing_unchanged = false;
};
struct InsertionAuthorization {
  std::uint64_t effect_id = 0;
  std::uint8_t authorized = 0;  // only 1 authorises
};
struct InsertionCheck {
  InsertionFacts facts{};
  std::uint64_t effect_id = 0;
};
struct DispatchStillValid {
  InsertionFacts facts{};
};
struct InsertionOutcome {
  std::uint64_t effect_id = 0;
  std::uint8_t outcome = 0;  // 0 inserted, 1 failed, 2 ambiguous
};
struct ForegroundDeadline {
  std::uint8_t late_ok = 0;  // only 1 counts
};
struct ForegroundObserved {
  ForegroundObservation observation{};
};
struct Abandon {};
struct AccountEpochChanged {
  std::string account_epoch{};
};
}  // namespace take_event

using TakeEventBody =
    std::variant<take_event::Begin, take_event::CaptureReleased, take_event::CaptureStopped, take_event::Restore,
                 take_event::RetryRequested, take_event::LocalFallbackRequested,
                 take_event::RecoveryOperationPersisted, take_event::Cancel, take_event::CancellationPersisted,
                 take_event::AudioSealed, take_event::SealPersisted, take_event::RecognitionOutcome,
                 take_event::ResultPersisted, take_event::DispatchCheck, take_event::DispatchDecision,
                 take_event::InsertionAuthorization, take_event::InsertionCheck, take_event::DispatchStillValid,
                 take_event::InsertionOutcome, take_event::ForegroundDeadline, take_event::ForegroundObserved,
                 take_event::Abandon, take_event::AccountEpochChanged>;

// `identity` names the take the event is for (the one it creates for Begin and Restore); an
// AccountEpochChanged event ignores it.
struct TakeEvent {
  TakeKey identity{};
  TakeEventBody body{};
};

// Hands out the next effect id for the running take and makes it the id the take awaits.
// Requires a running take.
TakeEffect raise_take_effect(TakeRuntime& runtime, TakeEffect effect);

}  // namespace zuvo::core::take_runtime
