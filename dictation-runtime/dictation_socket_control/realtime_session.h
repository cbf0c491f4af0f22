#pragma once
// One realtime session: everything that touches the network for one online take. The session
// loop runs alone on the "zuvo-realtime" thread; it performs the socket control's effect batches
// in the order they were produced, drains the take outbox (the send owner) onto the open line,
// keeps the line alive, and reports everything that happens on the line back to the control,
// whose answers are queued behind the current batch. It never decides anything itself: every
// connection, retry and failure report is an effect of the control.
//
// The context is owned by the loop; only the shared handles are touched by other threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/net/websocket_client.h"
#include "desktop/dictation_socket/capture_buffer.h"
#include "desktop/dictation_socket/keepalive.h"
#include "desktop/dictation_socket/standby_slot.h"
#include "dictation-runtime/dictation_socket_control/control_batch.h"
#include "dictation-runtime/dictation_socket_control/control_effects.h"
#include "dictation-runtime/dictation_socket_control/worker_command.h"
#include "dictation-runtime/dictation_socket_send/send_owner.h"
#include "os/clock/clock.h"

namespace zuvo::dictation_runtime {

// The take side's host operations that the control's effects call for. Thread-safe.
class TakeHost {
 public:
  virtual ~TakeHost() = default;
  // The take's admission file; true when written.
  virtual bool write_admission(const effect::AttachTake& claim) = 0;
  // The take's ticket file; true when written.
  virtual bool write_ticket(const effect::RecordAdmission& ticket) = 0;
  // A service message the control read for the take.
  virtual void hand_over(const effect::DeliverMessage& message) = 0;
};

// What the creator of a session shares with it.
struct SessionHandles {
  std::shared_ptr<ControlObserver> control;  // required
  std::shared_ptr<SendOwner> outbox;         // required: the take's frames for the line
  std::shared_ptr<desktop::dictation_socket::StandbySlot> standby_slot;  // none: every claim is refused
  std::shared_ptr<TakeHost> take_host;       // none: files are not written, messages dropped
};

struct SessionSettings {
  std::shared_ptr<os::Clock> clock;  // the system's when none
  std::string extra_ca_pem;          // tests: their loopback CA beside the system's roots
};

struct PendingClaim {
  std::string binding;
  desktop::dictation_socket::StandbyTakeKey take_key;
  std::uint64_t minimum_generation = 0;
  os::SteadyTime deadline{};
  std::uint64_t connection_id = 0;
};

struct OpenLine {
  base::net::WebSocketClient client;
  std::uint64_t connection_id = 0;
};

struct RealtimeSession {
  RealtimeSession(SessionHandles handles, SessionSettings settings, CommandReceiver commands);

  SessionHandles handles;
  SessionSettings settings;
  CommandReceiver commands;
  std::shared_ptr<desktop::dictation_socket::LivenessRecord> liveness;
  std::shared_ptr<std::atomic<bool>> standby_wanted;
  std::optional<std::chrono::nanoseconds> connect_timeout;

  std::optional<std::uint64_t> claimed_generation;
  std::optional<TakeRecord> current_take;
  std::shared_ptr<desktop::dictation_socket::CaptureBuffer> take_spool;
  std::uint64_t reported_spool_length = 0;
  std::optional<OpenLine> line;
  std::deque<EffectBatch> batches;
  std::optional<PendingClaim> pending_claim;
  std::uint64_t received_messages = 0;
  bool kind2_text_sent = false;
};

// Runs the session until Stop or the command queue closes; then settles a parked claim, closes
// the line, performs the batches still queued and releases the command queue.
void run_realtime_session(RealtimeSession& session);

}  // namespace zuvo::dictation_runtime
