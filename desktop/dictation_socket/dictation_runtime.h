#pragma once
// The dictation runtime as a take uses it: an executor on which realtime lines run, a sending
// session, the socket client of one line and the open connection a take claims. The WebSocket
// runtime (websocket_runtime.h) is the real one; tests use a scripted fake.
//
// Failures of build steps are Errors whose code is the display text the take logs, e.g.
// "runtime_closed", "invalid_build_channel", "construction_failed", "thread_start_failed".

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "desktop/dictation_socket/capture_buffer.h"
#include "desktop/dictation_socket/take_request.h"
#include "desktop/dictation_socket/token_cell.h"

namespace zuvo::desktop::dictation_socket {

enum class TakeExecutorError : std::uint8_t { Closed, Full, Busy, Reentrant, WorkerFailed };
// "Closed", "Full", "Busy", "Reentrant", "WorkerFailed".
std::string_view take_executor_error_name(TakeExecutorError error);

// Handles owned by the runtime implementation; callers only pass them back.
class TakeExecutor {
 public:
  virtual ~TakeExecutor() = default;
};
class SendSession {
 public:
  virtual ~SendSession() = default;
};
class SocketClient {
 public:
  virtual ~SocketClient() = default;
};

// What one line is built for.
struct SocketClientSpec {
  std::string identity;  // the sign-in binding's bytes
  std::string origin;    // the speech service origin
  std::string address;   // the realtime address, "wss://host/v1/realtime"
  bool standby = false;
  std::optional<std::string> build_channel;
  std::shared_ptr<TokenCell> token;  // the session token sent on the upgrade
};

// What a line tells its owner, on the line's own thread.
struct LineEvent {
  enum class Kind { opened, message, ended } kind = Kind::opened;
  std::string text;  // a message's data; why an ended line ended
  bool binary = false;
};
using LineCallback = std::function<void(const LineEvent&)>;

// An open (or opening) realtime line. Thread-safe.
class RealtimeConnection {
 public:
  virtual ~RealtimeConnection() = default;
  // claim_line_for_take: only an unclaimed line that has not ended can be claimed. Stores the
  // request and capture buffer and sends the start message (once the line is open); false
  // when the line refused, which undoes the claim.
  virtual std::expected<bool, TakeExecutorError> claim(TakeRequest request,
                                                      std::shared_ptr<CaptureBuffer> capture) = 0;
  // close_connection_within: a graceful close that gives up after `limit`. Blocks up to it.
  virtual void close_within(std::chrono::seconds limit) = 0;
  // True once the line failed, was closed by the service, or was closed here.
  virtual bool ended() const = 0;
};

class DictationRuntime {
 public:
  virtual ~DictationRuntime() = default;
  // take_executor_new.
  virtual std::expected<std::shared_ptr<TakeExecutor>, TakeExecutorError> take_executor_new(std::size_t capacity) = 0;
  // open_send_session.
  virtual base::Result<std::shared_ptr<SendSession>> open_send_session(TakeExecutor& executor) = 0;
  // build_socket_client.
  virtual base::Result<std::unique_ptr<SocketClient>> build_socket_client(const std::shared_ptr<SendSession>& session,
                                                                          SocketClientSpec spec) = 0;
  // start_connection_wait: starts "zuvo-realtime-wait", which connects within `limit` and then
  // reports the line's events to `callback`. Fails with "thread_start_failed" when the thread
  // cannot start.
  virtual base::Result<std::unique_ptr<RealtimeConnection>> start_connection_wait(
      std::unique_ptr<SocketClient> client, std::shared_ptr<SendSession> session, LineCallback callback,
      std::chrono::seconds limit) = 0;
};

}  // namespace zuvo::desktop::dictation_socket
