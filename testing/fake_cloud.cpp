#include "testing/fake_cloud.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <list>
#include <map>
#include <thread>

#include "testing/test_certificate.h"

namespace zuvo::testing {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using ErrorCode = boost::system::error_code;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

struct Route {
  enum class Kind { http, stall, events, websocket } kind = Kind::http;
  FakeHttpHandler http;
  FakeWebSocketHandler websocket;
  std::shared_ptr<FakeEventStream> events;
};

template <class WebSocketStream>
class Session final : public FakeWebSocket {
 public:
  Session(WebSocketStream& ws, FakeRequest request) : ws_(ws), request_(std::move(request)) {
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) ++pongs_;
    });
  }
  ~Session() override { ws_.control_callback(); }

  const FakeRequest& upgrade_request() const override { return request_; }

  std::optional<FakeWebSocketMessage> receive() override {
    beast::flat_buffer buffer;
    ErrorCode ec;
    ws_.read(buffer, ec);
    if (ec) {
      if (ec == websocket::error::closed) peer_close_code_ = static_cast<std::uint16_t>(ws_.reason().code);
      return std::nullopt;
    }
    return FakeWebSocketMessage{ws_.got_binary(), beast::buffers_to_string(buffer.data())};
  }

  bool send_text(std::string_view text) override { return write(text, false); }
  bool send_binary(std::string_view bytes) override { return write(bytes, true); }

  bool ping(std::string_view payload) override {
    ErrorCode ec;
    websocket::ping_data data;
    payload = payload.substr(0, data.max_size());
    data.assign(payload.data(), payload.size());
    ws_.ping(data, ec);
    return !ec;
  }

  void close(std::uint16_t code, std::string_view reason) override {
    ErrorCode ec;
    websocket::close_reason why;
    why.code = code;
    reason = reason.substr(0, why.reason.max_size());
    why.reason.assign(reason.data(), reason.size());
    ws_.close(why, ec);
  }

  std::optional<std::uint16_t> peer_close_code() const override { return peer_close_code_; }
  int pongs_received() const override { return pongs_.load(); }

 private:
  bool write(std::string_view data, bool binary) {
    ErrorCode ec;
    ws_.binary(binary);
    ws_.write(asio::buffer(data.data(), data.size()), ec);
    return !ec;
  }

  WebSocketStream& ws_;
  FakeRequest request_;
  std::optional<std::uint16_t> peer_close_code_;
  std::atomic<int> pongs_{0};
};

// Keeps the header fields in the order they came (Beast's own message groups
// repeated names), beside the message that Beast needs for replies and upgrades.
class RecordingParser final : public http::basic_parser<true> {
 public:
  http::request<http::string_body> message;
  FakeRequest request;

 private:
  void on_request_impl(http::verb method, beast::string_view method_text, beast::string_view target, int version,
                       ErrorCode&) override {
    if (method == http::verb::unknown) {
      message.method_string(method_text);
    } else {
      message.method(method);
    }
    message.target(target);
    message.version(version);
    request.method = std::string(method_text);
    request.target = std::string(target);
    request.path = request.target.substr(0, request.target.find('?'));
  }
  void on_response_impl(int, beast::string_view, int, ErrorCode&) override {}
  void on_field_impl(http::field, beast::string_view name, beast::string_view value, ErrorCode&) override {
    message.insert(name, value);
    request.headers.emplace_back(std::string(name), std::string(value));
  }
  void on_header_impl(ErrorCode&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, ErrorCode&) override {}
  std::size_t on_body_impl(beast::string_view body, ErrorCode&) override {
    request.body.append(body.data(), body.size());
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, beast::string_view, ErrorCode&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, ErrorCode&) override {
    request.body.append(body.data(), body.size());
    return body.size();
  }
  void on_finish_impl(ErrorCode&) override { message.body() = request.body; }
};

}  // namespace

std::optional<std::string> FakeRequest::header(std::string_view name) const {
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
    if (equals_ignoring_case(it->first, name)) return it->second;
  }
  return std::nullopt;
}

void FakeEventStream::push_event(std::string_view event, std::string_view data) {
  std::string frame;
  if (!event.empty()) frame += "event: " + std::string(event) + "\n";
  std::size_t start = 0;
  for (;;) {
    const auto end = data.find('\n', start);
    frame += "data: " + std::string(data.substr(start, end - start)) + "\n";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  frame += "\n";
  push_raw(frame);
}

void FakeEventStream::push_raw(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    pending_.emplace_back(bytes);
  }
  changed_.notify_all();
}

void FakeEventStream::end() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool FakeEventStream::wait_connected(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return connected_; });
}

struct FakeCloud::Impl {
  struct Connection {
    std::mutex mutex;
    int fd = -1;
    bool closed = false;
    std::thread thread;
  };

  FakeCloudOptions options;
  std::string certificate_pem;
  std::unique_ptr<ssl::context> tls;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::thread accept_thread;

  mutable std::mutex mutex;  // guards everything below
  mutable std::condition_variable changed;
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::vector<FakeRequest> requests;
  std::list<std::shared_ptr<Connection>> connections;
  std::vector<std::shared_ptr<FakeEventStream>> streams;
  bool stopping = false;

  void accept_loop() {
    for (;;) {
      tcp::socket socket(io);
      ErrorCode ec;
      acceptor.accept(socket, ec);
      std::lock_guard lock(mutex);
      if (stopping) return;
      if (ec) {
        if (ec == asio::error::connection_aborted || ec == asio::error::interrupted) continue;
        return;
      }
      auto connection = std::make_shared<Connection>();
      connection->fd = socket.native_handle();
      connection->thread = std::thread(
          [this, connection, s = std::move(socket)]() mutable { serve(*connection, std::move(s)); });
      connections.push_back(std::move(connection));
    }
  }

  void serve(Connection& connection, tcp::socket socket) {
    // Closed under the connection's lock, so the destructor never shuts down a reused fd.
    auto close = [&](tcp::socket& s) {
      std::lock_guard lock(connection.mutex);
      connection.closed = true;
      ErrorCode ignored;
      s.close(ignored);
    };
    if (!tls) {
      serve_stream(socket);
      close(socket);
      return;
    }
    ssl::stream<tcp::socket> stream(std::move(socket), *tls);
    ErrorCode ec;
    stream.handshake(ssl::stream_base::server, ec);
    if (!ec) {
      serve_stream(stream);
      SSL_shutdown(stream.native_handle());  // send close_notify; do not wait for the peer's
    }
    close(stream.next_layer());
  }

  std::optional<Route> find_route(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex);
    auto it = routes.find({method, path});
    if (it == routes.end()) return std::nullopt;
    return it->second;
  }

  void record(const FakeRequest& request) {
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    changed.notify_all();
  }

  template <class Stream>
  void serve_stream(Stream& stream) {
    beast::flat_buffer buffer;
    for (;;) {
      RecordingParser parser;
      parser.body_limit(256 * 1024 * 1024);
      ErrorCode ec;
      http::read(stream, buffer, parser, ec);
      if (ec) return;
      const auto& req = parser.message;
      FakeRequest request = std::move(parser.request);
      record(request);

      const bool upgrade = websocket::is_upgrade(req);
      auto route = find_route(upgrade ? "GET" : request.method, request.path);
      if (route && route->kind == Route::Kind::stall) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping; });
        return;
      }
      if (route && route->kind == Route::Kind::websocket) {
        if (upgrade) {
          serve_websocket(stream, req, std::move(request), route->websocket);
          return;
        }
        route.reset();
      }
      if (route && route->kind == Route::Kind::events) {
        serve_events(stream, req, *route->events);
        return;
      }
      FakeResponse answer{404, {}, "no such route"};
      if (route) {
        try {
          answer = route->http(request);
        } catch (const std::exception& e) {
          answer = FakeResponse{500, {}, std::string("handler threw: ") + e.what()};
        }
      }
      if (!write_response(stream, req, answer) || !req.keep_alive()) return;
    }
  }

  template <class Stream>
  bool write_response(Stream& stream, const http::request<http::string_body>& req, const FakeResponse& answer) {
    http::response<http::string_body> res{static_cast<http::status>(answer.status), req.version()};
    for (const auto& [name, value] : answer.headers) res.insert(name, value);
    res.keep_alive(req.keep_alive());
    ErrorCode ec;
    if (req.method() == http::verb::head) {
      res.content_length(answer.body.size());
      http::response_serializer<http::string_body> serializer{res};
      http::write_header(stream, serializer, ec);
    } else {
      res.body() = answer.body;
      res.prepare_payload();
      http::write(stream, res, ec);
    }
    return !ec;
  }

  template <class Stream>
  void serve_websocket(Stream& stream, const http::request<http::string_body>& req, FakeRequest request,
                       const FakeWebSocketHandler& handler) {
    websocket::stream<Stream&> ws(stream);
    ErrorCode ec;
    ws.accept(req, ec);
    if (ec) return;
    {
      Session<websocket::stream<Stream&>> session(ws, std::move(request));
      try {
        handler(session);
      } catch (const std::exception&) {
        // A failing test's handler ends its connection, not the test program.
      }
    }
    if (ws.is_open()) ws.close(websocket::close_code::normal, ec);
  }

  template <class Stream>
  void serve_events(Stream& stream, const http::request<http::string_body>& req, FakeEventStream& events) {
    http::response<http::empty_body> res{http::status::ok, req.version()};
    res.set(http::field::content_type, "text/event-stream");
    res.set(http::field::cache_control, "no-cache");
    res.chunked(true);
    http::response_serializer<http::empty_body> serializer{res};
    ErrorCode ec;
    http::write_header(stream, serializer, ec);
    if (ec) return;
    {
      std::lock_guard lock(events.mutex_);
      events.connected_ = true;
    }
    events.changed_.notify_all();
    for (;;) {
      std::string frame;
      {
        std::unique_lock lock(events.mutex_);
        events.changed_.wait(lock, [&] { return !events.pending_.empty() || events.ended_ || events.stopping_; });
        if (events.stopping_) return;
        if (events.pending_.empty()) break;  // ended
        frame = std::move(events.pending_.front());
        events.pending_.pop_front();
      }
      asio::write(stream, http::make_chunk(asio::buffer(frame)), ec);
      if (ec) return;
    }
    asio::write(stream, http::make_chunk_last(), ec);
  }
};

FakeCloud::FakeCloud(FakeCloudOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  if (options.tls) {
    const TestCertificate cert = make_test_certificate(options.tls_names);
    impl_->certificate_pem = cert.certificate_pem;
    impl_->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    impl_->tls->use_certificate_chain(asio::buffer(cert.certificate_pem));
    impl_->tls->use_private_key(asio::buffer(cert.private_key_pem), ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

FakeCloud::~FakeCloud() {
  std::vector<std::shared_ptr<FakeEventStream>> streams;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    streams = impl_->streams;
  }
  impl_->changed.notify_all();
  for (const auto& stream : streams) {
    {
      std::lock_guard lock(stream->mutex_);
      stream->stopping_ = true;
    }
    stream->changed_.notify_all();
  }
  // A blocked accept() or read() returns once its socket is shut down.
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  impl_->accept_thread.join();
  ErrorCode ignored;
  impl_->acceptor.close(ignored);
  for (const auto& connection : impl_->connections) {
    std::lock_guard lock(connection->mutex);
    if (!connection->closed) ::shutdown(connection->fd, SHUT_RDWR);
  }
  for (const auto& connection : impl_->connections) connection->thread.join();
}

std::uint16_t FakeCloud::port() const { return impl_->port; }

std::string FakeCloud::base_url() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string FakeCloud::ws_base_url() const {
  return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->port);
}

const std::string& FakeCloud::certificate_pem() const { return impl_->certificate_pem; }

void FakeCloud::route(std::string method, std::string path, FakeHttpHandler handler) {
  Route r;
  r.http = std::move(handler);
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(r);
}

void FakeCloud::websocket(std::string path, FakeWebSocketHandler handler) {
  Route r;
  r.kind = Route::Kind::websocket;
  r.websocket = std::move(handler);
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{"GET", std::move(path)}] = std::move(r);
}

std::shared_ptr<FakeEventStream> FakeCloud::event_stream(std::string method, std::string path) {
  Route r;
  r.kind = Route::Kind::events;
  r.events = std::make_shared<FakeEventStream>();
  auto events = r.events;
  std::lock_guard lock(impl_->mutex);
  impl_->streams.push_back(events);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(r);
  return events;
}

void FakeCloud::stall(std::string method, std::string path) {
  Route r;
  r.kind = Route::Kind::stall;
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(r);
}

std::vector<FakeRequest> FakeCloud::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

bool FakeCloud::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, limit, [&] { return impl_->requests.size() >= count; });
}

}  // namespace zuvo::testing
