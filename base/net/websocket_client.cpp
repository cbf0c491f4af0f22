#include "base/net/websocket_client.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>

#include <exception>
#include <optional>
#include <type_traits>

#include "base/net/header_rules.h"

namespace zuvo::base::net {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

WebSocketFailure ws_failure(std::string code, std::string message) {
  return WebSocketFailure{Error{std::move(code), std::move(message)}, 0, 0, {}};
}

Clock::time_point deadline_after(std::chrono::milliseconds wait) {
  return Clock::now() + std::max(wait, std::chrono::milliseconds(0));
}

bool is_tls_error(const ErrorCode& ec) {
  return ec.category() == asio::error::get_ssl_category() || ec.category() == ssl::error::get_stream_category();
}

// A lost or orderly-ended stream, as opposed to a broken one.
bool is_end_of_stream(const ErrorCode& ec) {
  return ec == asio::error::eof || ec == ssl::error::stream_truncated;
}

struct Target {
  bool tls = false;
  std::string host;         // for resolving and certificate checks, IPv6 without brackets
  std::string port;
  std::string host_header;  // as the URL wrote it, with any port
  std::string path_query;
};

std::expected<Target, WebSocketFailure> parse_target(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::unexpected(ws_failure("invalid_request", "not a URL"));
  const auto& u = *parsed;
  Target t;
  const std::string scheme = u.scheme();
  std::string lower;
  for (char c : scheme) lower += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  if (lower == "wss") {
    t.tls = true;
  } else if (lower != "ws") {
    return std::unexpected(ws_failure("invalid_request", "scheme is not ws or wss"));
  }
  if (u.has_userinfo()) return std::unexpected(ws_failure("invalid_request", "URL carries a user"));
  t.host = u.host_address();
  if (t.host.empty()) return std::unexpected(ws_failure("invalid_request", "URL has no host"));
  t.port = u.has_port() ? std::string(u.port()) : (t.tls ? "443" : "80");
  t.host_header = u.encoded_host_and_port();
  t.path_query = u.encoded_path().empty() ? "/" : std::string(u.encoded_path());
  if (u.has_query()) t.path_query += "?" + std::string(u.encoded_query());
  return t;
}

// One open connection; plain or TLS.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual WebSocketResult<void> open(const Target& target, const WebSocketOptions& options) = 0;
  virtual WebSocketResult<void> send(std::string_view data, bool binary, std::chrono::milliseconds limit) = 0;
  virtual WebSocketResult<WebSocketMessage> receive(std::chrono::milliseconds wait) = 0;
  virtual void close(std::uint16_t code, std::string_view reason, std::chrono::milliseconds limit) = 0;
  virtual bool is_open() const = 0;
};

template <bool Tls>
class ConnectionOf final : public Connection {
  using Next = std::conditional_t<Tls, ssl::stream<tcp::socket>, tcp::socket>;

 public:
  ConnectionOf() {
    if constexpr (Tls) {
      tls_ = std::make_unique<ssl::context>(ssl::context::tls_client);
      ws_.emplace(io_, *tls_);
    } else {
      ws_.emplace(io_);
    }
  }

  ~ConnectionOf() override { drop(); }

  WebSocketResult<void> open(const Target& target, const WebSocketOptions& options) override {
    const auto deadline = deadline_after(options.connect_timeout);
    if constexpr (Tls) {
      if (auto trusted = trust(target, options); !trusted) return trusted;
    }

    tcp::resolver resolver(io_);
    std::optional<ErrorCode> done;
    tcp::resolver::results_type endpoints;
    resolver.async_resolve(target.host, target.port, [&](ErrorCode ec, tcp::resolver::results_type r) {
      done = ec;
      endpoints = std::move(r);
    });
    if (!run_until([&] { return done.has_value(); }, deadline)) {
      resolver.cancel();
      drop();
      return std::unexpected(ws_failure("timed_out", "resolving the host"));
    }
    if (*done) return std::unexpected(ws_failure("offline", "resolve: " + done->message()));

    done.reset();
    asio::async_connect(lowest(), endpoints, [&](ErrorCode ec, const tcp::endpoint&) { done = ec; });
    if (auto r = wait_step(done, deadline, "connect"); !r) return r;

    if constexpr (Tls) {
      done.reset();
      ws_->next_layer().async_handshake(ssl::stream_base::client, [&](ErrorCode ec) { done = ec; });
      if (auto r = wait_step(done, deadline, "TLS handshake"); !r) return r;
    }

    ws_->read_message_max(options.max_message_bytes);
    HttpHeaders headers = options.headers;
    ws_->set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
      req.erase(boost::beast::http::field::user_agent);
      for (const auto& [name, value] : headers) req.set(name, value);
    }));
    websocket::response_type response;
    done.reset();
    ws_->async_handshake(response, target.host_header, target.path_query, [&](ErrorCode ec) { done = ec; });
    if (!run_until([&] { return done.has_value(); }, deadline)) {
      drop();
      return std::unexpected(ws_failure("timed_out", "upgrade"));
    }
    if (*done == websocket::error::upgrade_declined) {
      auto f = ws_failure("upgrade_refused", "upgrade answered with HTTP " +
                                                 std::to_string(response.result_int()));
      f.upgrade_status = static_cast<int>(response.result_int());
      drop();
      return std::unexpected(std::move(f));
    }
    if (*done) {
      drop();
      return std::unexpected(ws_failure(is_tls_error(*done) ? "tls" : "offline", "upgrade: " + done->message()));
    }
    return {};
  }

  WebSocketResult<void> send(std::string_view data, bool binary, std::chrono::milliseconds limit) override {
    if (!is_open()) return std::unexpected(ws_failure("offline", "not connected"));
    const auto deadline = deadline_after(limit);
    ws_->binary(binary);
    std::optional<ErrorCode> done;
    ws_->async_write(asio::buffer(data.data(), data.size()), [&](ErrorCode ec, std::size_t) { done = ec; });
    if (!run_until([&] { return done.has_value(); }, deadline)) {
      drop();
      return std::unexpected(ws_failure("timed_out", "send"));
    }
    if (*done == websocket::error::closed) return std::unexpected(peer_closed());
    if (*done) {
      drop();
      return std::unexpected(ws_failure("offline", "send: " + done->message()));
    }
    return {};
  }

  WebSocketResult<WebSocketMessage> receive(std::chrono::milliseconds wait) override {
    if (dropped_) return std::unexpected(ws_failure("offline", "not connected"));
    const auto deadline = deadline_after(wait);
    if (!read_pending_) {
      if (!ws_->is_open()) return std::unexpected(ws_failure("offline", "not connected"));
      read_pending_ = true;
      read_result_.reset();
      ws_->async_read(read_buffer_, [this](ErrorCode ec, std::size_t) { read_result_ = ec; });
    }
    if (!run_until([&] { return read_result_.has_value(); }, deadline)) {
      return std::unexpected(ws_failure("timed_out", "no message"));
    }
    read_pending_ = false;
    const ErrorCode ec = *std::exchange(read_result_, std::nullopt);
    if (!ec) {
      WebSocketMessage message;
      message.kind = ws_->got_text() ? WebSocketMessageKind::text : WebSocketMessageKind::binary;
      message.data = beast::buffers_to_string(read_buffer_.data());
      read_buffer_.consume(read_buffer_.size());
      return message;
    }
    if (ec == websocket::error::closed) return std::unexpected(peer_closed());
    if (is_end_of_stream(ec)) {
      drop();
      auto f = ws_failure("closed", "the peer ended the stream");
      f.close_code = 1006;
      return std::unexpected(std::move(f));
    }
    const bool too_big = ec == websocket::error::message_too_big;
    drop();
    return std::unexpected(ws_failure(too_big ? "message_too_large" : "offline", "receive: " + ec.message()));
  }

  void close(std::uint16_t code, std::string_view reason, std::chrono::milliseconds limit) override {
    if (!is_open()) {
      drop();
      return;
    }
    const auto deadline = deadline_after(limit);
    std::optional<ErrorCode> done;
    websocket::close_reason why;
    why.code = code;
    reason = reason.substr(0, why.reason.max_size());  // longer does not fit a control frame
    why.reason.assign(reason.data(), reason.size());
    ws_->async_close(why, [&](ErrorCode ec) { done = ec; });
    // Success, failure and time-out alike end in dropping the connection.
    run_until([&] { return done.has_value() && !read_pending_unfinished(); }, deadline);
    drop();
  }

  bool is_open() const override { return !dropped_ && ws_->is_open(); }

 private:
  tcp::socket& lowest() { return beast::get_lowest_layer(*ws_); }

  bool read_pending_unfinished() const { return read_pending_ && !read_result_.has_value(); }

  WebSocketResult<void> trust(const Target& target, const WebSocketOptions& options) {
    ErrorCode ec;
    tls_->set_default_verify_paths(ec);
    if (!options.extra_ca_pem.empty()) {
      tls_->add_certificate_authority(asio::buffer(options.extra_ca_pem), ec);
      if (ec) return std::unexpected(ws_failure("invalid_request", "extra CA: " + ec.message()));
    }
    // The stream's SSL object already exists and took the context's mode when
    // made, so the mode is set on the stream itself.
    ws_->next_layer().set_verify_mode(ssl::verify_peer);
    SSL* ssl_handle = ws_->next_layer().native_handle();
    ErrorCode parse_ec;
    asio::ip::make_address(target.host, parse_ec);
    const bool is_ip = !parse_ec;
    // The certificate must name the host we asked for: an IP address in an IP SAN,
    // a name by the usual host-name rules. SNI only for names.
    const bool named = is_ip ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_handle), target.host.c_str()) == 1
                             : SSL_set1_host(ssl_handle, target.host.c_str()) == 1 &&
                                   SSL_set_tlsext_host_name(ssl_handle, target.host.c_str()) == 1;
    if (!named) return std::unexpected(ws_failure("invalid_request", "host cannot be checked"));
    return {};
  }

  WebSocketResult<void> wait_step(std::optional<ErrorCode>& done, Clock::time_point deadline, std::string_view what) {
    if (!run_until([&] { return done.has_value(); }, deadline)) {
      drop();
      return std::unexpected(ws_failure("timed_out", std::string(what)));
    }
    if (*done) {
      const ErrorCode ec = *done;
      drop();
      return std::unexpected(ws_failure(is_tls_error(ec) ? "tls" : "offline", std::string(what) + ": " + ec.message()));
    }
    return {};
  }

  WebSocketFailure peer_closed() {
    const auto& why = ws_->reason();
    auto f = ws_failure("closed", "the peer closed the connection");
    f.close_code = why.code == websocket::close_code::none ? 1005 : static_cast<int>(why.code);
    f.close_reason = std::string(why.reason.data(), why.reason.size());
    drop();
    return f;
  }

  // Runs the connection's handlers until `done` or the deadline; false on the deadline.
  template <class Done>
  bool run_until(Done done, Clock::time_point deadline) {
    while (!done()) {
      if (io_.stopped()) io_.restart();
      if (io_.run_one_until(deadline) == 0) {
        if (done()) return true;
        if (Clock::now() >= deadline || io_.stopped()) return false;
      }
    }
    return true;
  }

  // Closes the socket and lets every pending handler finish (aborted) so that
  // none refers to a caller's stack frame once we return.
  void drop() {
    if (!dropped_) {
      dropped_ = true;
      ErrorCode ignored;
      lowest().shutdown(tcp::socket::shutdown_both, ignored);
      lowest().close(ignored);
    }
    io_.restart();
    io_.run();
    io_.restart();
  }

  asio::io_context io_{1};
  std::unique_ptr<ssl::context> tls_;
  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer read_buffer_;
  bool read_pending_ = false;
  std::optional<ErrorCode> read_result_;
  bool dropped_ = false;
};

}  // namespace

struct WebSocketClient::Impl {
  std::unique_ptr<Connection> connection;
};

WebSocketClient::WebSocketClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebSocketClient::WebSocketClient(WebSocketClient&&) noexcept = default;
WebSocketClient& WebSocketClient::operator=(WebSocketClient&& other) noexcept {
  if (this != &other) {
    if (impl_) impl_->connection->close(1000, {}, std::chrono::seconds(2));
    impl_ = std::move(other.impl_);
  }
  return *this;
}

WebSocketClient::~WebSocketClient() {
  if (impl_) impl_->connection->close(1000, {}, std::chrono::seconds(2));
}

WebSocketResult<WebSocketClient> WebSocketClient::connect(std::string_view url, const WebSocketOptions& options) {
  auto target = parse_target(url);
  if (!target) return std::unexpected(std::move(target.error()));
  for (const auto& [name, value] : options.headers) {
    if (!is_http_token(name) || !is_header_value_allowed(value)) {
      return std::unexpected(ws_failure("invalid_request", "bad header " + name));
    }
  }
  try {
    auto impl = std::make_unique<Impl>();
    if (target->tls) {
      impl->connection = std::make_unique<ConnectionOf<true>>();
    } else {
      impl->connection = std::make_unique<ConnectionOf<false>>();
    }
    if (auto opened = impl->connection->open(*target, options); !opened) {
      return std::unexpected(std::move(opened.error()));
    }
    return WebSocketClient(std::move(impl));
  } catch (const std::exception& e) {
    // Setting up the TLS context or the resolver can throw; nothing is left open.
    return std::unexpected(ws_failure("offline", std::string("set-up: ") + e.what()));
  }
}

WebSocketResult<void> WebSocketClient::send_text(std::string_view text, std::chrono::milliseconds limit) {
  if (!impl_) return std::unexpected(ws_failure("offline", "not connected"));
  return impl_->connection->send(text, false, limit);
}

WebSocketResult<void> WebSocketClient::send_binary(std::string_view bytes, std::chrono::milliseconds limit) {
  if (!impl_) return std::unexpected(ws_failure("offline", "not connected"));
  return impl_->connection->send(bytes, true, limit);
}

WebSocketResult<WebSocketMessage> WebSocketClient::receive(std::chrono::milliseconds wait) {
  if (!impl_) return std::unexpected(ws_failure("offline", "not connected"));
  return impl_->connection->receive(wait);
}

void WebSocketClient::close(std::uint16_t code, std::string_view reason, std::chrono::milliseconds limit) {
  if (impl_) impl_->connection->close(code, reason, limit);
}

bool WebSocketClient::is_open() const { return impl_ && impl_->connection->is_open(); }

}  // namespace zuvo::base::net
