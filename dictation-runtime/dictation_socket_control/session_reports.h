#pragma once
// The small steps by which a realtime session tells the socket control what happened: each
// builds one input, delivers it and queues the control's answer at the back of the session's
// batch queue (never running it). Called on the session's thread only.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "dictation-runtime/dictation_socket_control/realtime_session.h"

namespace zuvo::dictation_runtime {

// A sign-in binding as the standby slot keys its lines, and back.
desktop::dictation_socket::StandbyTakeKey standby_key_of(const SessionBinding& binding);
SessionBinding binding_of(const desktop::dictation_socket::StandbyTakeKey& key);

// Delivers `input` and queues the answer's batch.
ObserveAnswer report_and_queue(RealtimeSession& session, ControlEvent input);
// The final (or, for a connected line, first) answer to the effect `id`.
void report_result(RealtimeSession& session, std::uint64_t id, EffectResult result, bool final = true);

// How a line ended, as the control reads it: a close code (1000 to 4999 only), an HTTP status of
// a refused upgrade (100 to 599 only), or neither, with whether this side closed it.
TransportFailureReport line_ended_report(std::optional<std::uint16_t> close_code, bool closed_here);
TransportFailureReport upgrade_refused_report(std::uint16_t status);
// A line that could not be opened: io_class 0 transport, 1 DNS, 2 TLS, 3 other.
TransportFailureReport open_failure_report(std::uint8_t io_class);

// The peer closed the line or it failed: reports the end once and tells the outbox.
void report_line_ended(RealtimeSession& session, std::optional<std::uint16_t> close_code);
// The orderly close: a close frame with 1000, at most 500 ms, then the end is reported with 1000.
void close_line(RealtimeSession& session, bool closed_here);
// Settles a parked standby claim: with force it is cancelled (reported as refused); without,
// once the slot holds a newer matching line or the claim's deadline passed.
void settle_pending_claim(RealtimeSession& session, bool force);
void claim_and_report(RealtimeSession& session, const desktop::dictation_socket::StandbyTakeKey& take_key,
                      std::string_view binding, std::uint64_t minimum_generation, std::uint64_t connection_id);
// Reports the take spool's growth since the last report.
void report_spool_growth(RealtimeSession& session);
// Relays a received text or binary message (dropped when no line is open).
void relay_received_message(RealtimeSession& session, std::string bytes);

// A pair of flags behind a lock with a condition; the take side waits on it.
struct SessionLatch {
  std::mutex mutex;
  std::condition_variable condition;
  bool first = false;
  bool released = false;
};
void release_latch(SessionLatch& latch);

}  // namespace zuvo::dictation_runtime
