#pragma once
// The dictation runtime over the shared WebSocket client: every line is one TLS connection
// (plain only to a loopback listener) served by its own "zuvo-realtime-wait" thread, which
// connects, sends the claimed take's start message, streams the take's capture buffer as binary
// frames, keeps the line alive with JSON pings while audio flows and reports what the service
// sends (answered pongs excepted).
// Thread-safe.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "desktop/dictation_socket/dictation_runtime.h"
#include "os/clock/clock.h"

namespace zuvo::desktop::dictation_socket {

struct WebSocketRuntimeOptions {
  std::string extra_ca_pem{};  // tests: their loopback CA beside the system's roots
  std::chrono::milliseconds poll{50};  // how long a line waits for the service between audio sends
  std::size_t chunk_bytes = 3200;      // 100 ms of 16 kHz mono audio per frame (at most 32,768)
  std::shared_ptr<os::Clock> clock{};  // the keep-alive schedule's clock; the system's when none
};

class WebSocketRuntime final : public DictationRuntime {
 public:
  explicit WebSocketRuntime(WebSocketRuntimeOptions options = {});

  // After close, new sessions fail with "runtime_closed"; open lines run on.
  void close();

  std::expected<std::shared_ptr<TakeExecutor>, TakeExecutorError> take_executor_new(std::size_t capacity) override;
  base::Result<std::shared_ptr<SendSession>> open_send_session(TakeExecutor& executor) override;
  base::Result<std::unique_ptr<SocketClient>> build_socket_client(const std::shared_ptr<SendSession>& session,
                                                                  SocketClientSpec spec) override;
  base::Result<std::unique_ptr<RealtimeConnection>> start_connection_wait(std::unique_ptr<SocketClient> client,
                                                                          std::shared_ptr<SendSession> session,
                                                                          LineCallback callback,
                                                                          std::chrono::seconds limit) override;

 private:
  WebSocketRuntimeOptions options_;
  std::atomic<bool> closed_{false};
};

}  // namespace zuvo::desktop::dictation_socket
