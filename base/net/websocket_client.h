#pragma once
// A blocking WebSocket client (ws:// and wss://) for callers that run it on their
// own thread. A client is used by one thread at a time; each call runs the
// connection's private I/O until its step ends or its time limit passes. Pings
// from the peer are answered while a receive runs.
//
// Failures carry one of these codes:
//   "offline"          name resolution, connection, or the connection was lost
//   "timed_out"        the time limit passed (after receive the client stays usable)
//   "closed"           the peer closed; close_code/close_reason say how
//   "upgrade_refused"  the server answered the upgrade with an HTTP status (upgrade_status)
//   "tls"              the TLS handshake or certificate check failed
//   "invalid_request"  the URL or a header could not be sent as given

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/net/http_client.h"

namespace zuvo::base::net {

struct WebSocketOptions {
  HttpHeaders headers{};  // set on the upgrade request in order; a later name replaces an earlier one
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);  // resolve to upgrade done
  std::size_t max_message_bytes = 16 * 1024 * 1024;
  // Test-only: one more trusted CA (PEM) beside the system's roots; verification stays on.
  std::string extra_ca_pem{};
};

enum class WebSocketMessageKind { text, binary };

struct WebSocketMessage {
  WebSocketMessageKind kind = WebSocketMessageKind::text;
  std::string data;
};

struct WebSocketFailure {
  Error error;
  int upgrade_status = 0;    // with "upgrade_refused"
  int close_code = 0;        // with "closed": the peer's code, 1005 when it gave none, 1006 when it just hung up
  std::string close_reason;  // with "closed"
};

template <class T>
using WebSocketResult = std::expected<T, WebSocketFailure>;

class WebSocketClient {
 public:
  // Connects and upgrades within options.connect_timeout.
  static WebSocketResult<WebSocketClient> connect(std::string_view url, const WebSocketOptions& options = {});

  WebSocketClient(WebSocketClient&&) noexcept;
  WebSocketClient& operator=(WebSocketClient&&) noexcept;
  ~WebSocketClient();  // close() with 1000 unless closed already

  // Sends one message. On "timed_out" the connection is given up (a frame may be half sent).
  WebSocketResult<void> send_text(std::string_view text,
                                  std::chrono::milliseconds limit = std::chrono::seconds(30));
  WebSocketResult<void> send_binary(std::string_view bytes,
                                    std::chrono::milliseconds limit = std::chrono::seconds(30));

  // Waits up to `wait` for the next data message. "timed_out" means none came; a
  // read in progress carries on at the next call, so no message is lost.
  WebSocketResult<WebSocketMessage> receive(std::chrono::milliseconds wait);

  // Sends a Close frame and waits up to `limit` for the peer's, then drops the
  // connection. Never fails; later sends and receives fail with "offline".
  void close(std::uint16_t code = 1000, std::string_view reason = {},
             std::chrono::milliseconds limit = std::chrono::seconds(2));

  bool is_open() const;

 private:
  struct Impl;
  explicit WebSocketClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::base::net
