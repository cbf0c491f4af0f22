#pragma once
// A loopback fake of the cloud services for tests: an HTTP/1.1 server on
// 127.0.0.1 (port chosen by the system), plain or TLS with a certificate made at
// test time. Tests register routes before or while clients talk to it; every
// request is recorded. Each connection is served on its own thread, so handlers
// may block; the destructor ends every connection and joins every thread.
// Unknown routes answer 404.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuvo::testing {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct FakeRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // target without the query
  FakeHeaders headers;
  std::string body;
  // Value of the last header of that name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

struct FakeResponse {
  int status = 200;
  FakeHeaders headers;
  std::string body;
};

using FakeHttpHandler = std::function<FakeResponse(const FakeRequest&)>;

struct FakeWebSocketMessage {
  bool binary = false;
  std::string data;
};

// The server side of one WebSocket connection, handed to an endpoint's handler on
// the connection's thread. Calls block; after the peer closes they fail.
class FakeWebSocket {
 public:
  virtual ~FakeWebSocket() = default;
  virtual const FakeRequest& upgrade_request() const = 0;
  // The next data message; none once the peer closed, the connection broke or the cloud stops.
  virtual std::optional<FakeWebSocketMessage> receive() = 0;
  virtual bool send_text(std::string_view text) = 0;
  virtual bool send_binary(std::string_view bytes) = 0;
  virtual bool ping(std::string_view payload) = 0;
  virtual void close(std::uint16_t code, std::string_view reason) = 0;
  virtual std::optional<std::uint16_t> peer_close_code() const = 0;  // once receive saw a Close
  virtual int pongs_received() const = 0;
};

using FakeWebSocketHandler = std::function<void(FakeWebSocket&)>;

// Frames of a server-sent event stream; the test pushes, the connection writes.
// Pushes made before the client connects wait in order. Thread-safe.
class FakeEventStream {
 public:
  void push_event(std::string_view event, std::string_view data);  // "event:" line (if any) and "data:" lines
  void push_raw(std::string_view bytes);                           // written as given
  void end();                                                      // finishes the response
  bool wait_connected(std::chrono::milliseconds limit);            // true once a client is being served

 private:
  friend class FakeCloud;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pending_;
  bool ended_ = false;
  bool connected_ = false;
  bool stopping_ = false;
};

struct FakeCloudOptions {
  bool tls = false;
  std::string tls_names = "IP:127.0.0.1,DNS:localhost";  // the certificate's subject alternative names
};

class FakeCloud {
 public:
  explicit FakeCloud(FakeCloudOptions options = {});
  ~FakeCloud();
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  std::uint16_t port() const;
  std::string base_url() const;     // "http://127.0.0.1:<port>" or "https://..."
  std::string ws_base_url() const;  // "ws://127.0.0.1:<port>" or "wss://..."
  const std::string& certificate_pem() const;  // empty without TLS

  // Exact method and path (query ignored). A later registration replaces an earlier one.
  void route(std::string method, std::string path, FakeHttpHandler handler);
  void websocket(std::string path, FakeWebSocketHandler handler);
  std::shared_ptr<FakeEventStream> event_stream(std::string method, std::string path);
  // Reads the request and never answers while the cloud runs.
  void stall(std::string method, std::string path);

  std::vector<FakeRequest> requests() const;
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::testing
