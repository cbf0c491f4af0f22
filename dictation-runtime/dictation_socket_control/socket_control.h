#pragma once
// The control of one realtime dictation connection: a state machine that performs no I/O. The
// driver and the take deliver events; every event returns an outcome naming the effects to
// perform next, the notices (cancelled effects, delivered messages) and where the connection
// stands. A closing reason ends the connection at once and cancels every effect; a finishing
// reason ends the take's sending but lets admission recording and message delivery complete; the
// first reason recorded is the one reported.
//
// The record is used under its `SocketControl` mutex only; the send owner's and the driver
// wake's locks are taken inside it, never around it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictation-runtime/dictation_socket_control/control_effects.h"
#include "dictation-runtime/dictation_socket_control/control_event.h"
#include "dictation-runtime/dictation_socket_control/credential_upkeep.h"
#include "dictation-runtime/dictation_socket_control/driver_wake.h"
#include "dictation-runtime/dictation_socket_control/session_binding.h"
#include "dictation-runtime/dictation_socket_control/take_record.h"
#include "dictation-runtime/dictation_socket_control/transport_failure.h"
#include "dictation-runtime/dictation_socket_send/send_owner.h"

namespace zuvo::dictation_runtime {

inline constexpr std::size_t kMaxOutstandingEffects = 32;

struct EffectEntry {
  std::optional<EffectResult> result;  // the first result received
  EffectDescriptor descriptor;
  bool notice_pushed = false;
};

struct AttachedTake {
  TakeRecord take;
  bool sealed = false;
  std::uint64_t sealed_bytes = 0;
};

struct AdmittedMessage {
  std::uint64_t connection = 0;
  std::uint8_t flag = 0;
  std::uint64_t admitted_at_ns = 0;
};

// One connection's record; `owner` and `wake` must not be null. Never copied.
struct ControlRecord {
  ControlRecord(std::shared_ptr<SendOwner> owner, std::shared_ptr<DriverWake> wake, bool standby);
  ControlRecord(const ControlRecord&) = delete;
  ControlRecord& operator=(const ControlRecord&) = delete;

  CredentialUpkeep upkeep;
  std::optional<std::uint64_t> current_connection;  // the OpenSocket effect id
  std::optional<std::uint64_t> pending_credential_request;
  std::optional<std::uint64_t> send_owner_claim;
  bool credential_valid = false;
  double credential_expiry = 0;
  double credential_refresh = 0;
  bool proven = false;
  double proof_time = 0;
  std::optional<double> next_ping;
  std::optional<double> ticket_clock;
  std::optional<double> connect_deadline;
  std::optional<std::uint64_t> connect_answer;  // reported once
  std::optional<std::uint64_t> stop_answer;     // reported once
  std::optional<std::uint64_t> receipt_wait_ns;
  std::optional<AttachedTake> attached;
  bool stop_pending = false;
  std::uint64_t stop_id = 0;
  std::uint64_t stop_time_ns = 0;
  bool stop_ceiling_armed = false;
  std::uint64_t stop_ceiling_ns = 0;
  bool stop_ceiling_for_current_stop = false;
  std::uint64_t spooled_bytes = 0;
  std::uint64_t admitted_bytes = 0;
  bool attach_confirmed = false;
  bool send_attached = false;
  bool stop_admitted = false;
  std::string host_origin;
  std::string realtime_target;
  std::vector<ControlEffect> effect_queue;
  std::vector<EffectNotice> notices;
  std::string connection_id;
  SessionBinding session_binding;
  std::optional<std::string> outstanding_ping;
  double outstanding_ping_sent = 0;
  std::optional<std::string> ticket;
  std::optional<std::string> receipt;
  std::optional<std::string> acknowledged_ticket;
  std::optional<std::string> acknowledged_receipt;
  std::optional<std::string> build_channel;
  double standby_idle_limit = 300;
  std::shared_ptr<SendOwner> send_owner;
  std::shared_ptr<DriverWake> driver_wake;
  std::map<std::uint64_t, EffectEntry> effects;
  std::uint64_t next_effect_id = 1;
  std::uint64_t last_credential_sequence = 0;
  std::optional<std::string_view> reason;  // static texts only
  double connected_at = 0;
  std::map<std::uint64_t, AdmittedMessage> admitted_messages;
  std::uint64_t last_message_sequence = 0;
  std::optional<TransportFailureReport> transport_failure;
  bool standby = false;
  bool interactive = true;
  bool connected = false;
  bool closed = false;
  bool runtime_closed = false;
  bool shut_down = false;
  bool finished = false;
  std::uint8_t changed_answer = 2;  // 2 not applicable, 0 refused, 1 accepted; reported once
};

// The record with its lock, shared by the take, the driver and the dictation runtime.
struct SocketControl {
  SocketControl(std::shared_ptr<SendOwner> owner, std::shared_ptr<DriverWake> wake, bool standby)
      : record(std::move(owner), std::move(wake), standby) {}
  std::mutex mutex;
  ControlRecord record;
};

struct TransportFailureView {
  std::optional<std::string_view> failure_class;
  std::uint32_t kind = UINT32_MAX;  // UINT32_MAX: none
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t value = 0;
  std::uint16_t status_word = 0;  // the HTTP status, or the class byte of an I/O failure
  bool cancelled = false;
};

// What every event returns. Effects and notices are moved out of the record.
struct ControlOutcome {
  std::optional<std::uint64_t> connect_answer;
  std::optional<std::uint64_t> stop_answer;
  std::vector<ControlEffect> effects;
  std::vector<EffectNotice> notices;
  std::uint64_t admitted_bytes = 0;
  std::uint64_t spooled_bytes = 0;
  std::size_t outstanding_effects = 0;
  std::optional<std::string_view> reason;
  TransportFailureView transport_failure;
  bool connected = false;
  bool closed = false;
  bool runtime_closed = false;
  bool shut_down = false;
  bool take_attached = false;
  bool attach_confirmed = false;
  bool stop_admitted = false;
  bool acknowledged_ticket_present = false;
  bool acknowledged_receipt_present = false;
  bool finished = false;
  bool stop_ceiling_armed = false;
  std::uint64_t driver_wake_generation = 0;
  std::uint8_t changed_answer = 2;
};

// Queues an effect for the driver: (true, id), or (false, 0) when the control is closed or shut
// down, or finished and the effect is not a delivery. The 33rd outstanding effect closes the
// control with "effect_capacity".
std::pair<bool, std::uint64_t> push_effect(ControlRecord& record, EffectDescriptor descriptor, EffectData data);
// Closes: no frames and no effects any more; every outstanding effect is noticed as cancelled.
void close_control(ControlRecord& record, std::string_view reason);
// Finishes once: the sending effects are cancelled, admission recording and delivery go on.
void finish_control(ControlRecord& record, std::string_view reason, const ControlNow& now);
// One result (none: abandoned) for the effect `id`; a final result ends the effect.
void apply_effect_result(ControlRecord& record, std::uint64_t id, std::optional<EffectResult> result, bool final,
                         const ControlNow& now);
// Runs one event to completion.
void dispatch_event(ControlRecord& record, ControlEvent event, const ControlNow& now);
// Moves the queued effects and notices out and reports the record; one-shot answers reset.
ControlOutcome build_outcome(ControlRecord& record);

}  // namespace zuvo::dictation_runtime
