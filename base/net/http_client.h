#pragma once
// The shared HTTP(S) client for the cloud services. One HttpClient is cheap to
// copy; copies share one pool of connections. Every call blocks the calling
// thread until the exchange ends; calls may come from several threads at once.
//
// Any HTTP status is a response. A failure is an HttpFailure: its error code is
// the kind callers branch on, and its stage says where the exchange broke.
//   "offline"            the network is unavailable or the connection was lost
//   "timed_out"          the connect or total time-out elapsed
//   "tls"                the TLS handshake failed (e.g. an untrusted certificate)
//   "response_too_large" the body passed the request's cap
//   "invalid_request"    the request could not be sent as given (bad URL or header)
//   "invalid_response"   the server's answer was not HTTP

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace zuvo::base::net {

using HttpHeader = std::pair<std::string, std::string>;
using HttpHeaders = std::vector<HttpHeader>;  // ordered; a name may repeat

// Value of the last header named `name` (compared without regard to case).
std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
  std::string method = "GET";  // any HTTP method token
  std::string url{};           // http:// or https://
  HttpHeaders headers{};       // sent in order, once per entry; beside them only Host and Content-Length
  std::string body{};          // bytes; sent with Content-Length when non-empty or method is POST/PUT/PATCH
  std::optional<std::chrono::milliseconds> connect_timeout{};  // default: the client's
  std::optional<std::chrono::milliseconds> total_timeout{};    // connecting to the end of the body
  std::optional<std::size_t> max_body_bytes{};                 // a longer body fails at stage body
  bool follow_redirects = false;  // a 3xx is returned as it is unless set
};

struct HttpResponseHead {
  int status = 0;
  HttpHeaders headers;  // of the final response, in arrival order
  std::optional<std::string_view> header(std::string_view name) const {
    return find_header(headers, name);
  }
};

struct HttpResponse : HttpResponseHead {
  std::string body;
};

enum class HttpFailureStage { connect, timeout, body, request };
std::string_view stage_name(HttpFailureStage stage);  // "connect", "timeout", "body", "request"

struct HttpFailure {
  Error error;
  HttpFailureStage stage = HttpFailureStage::request;
};

template <class T>
using HttpResult = std::expected<T, HttpFailure>;

struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
  std::chrono::milliseconds total_timeout = std::chrono::seconds(30);
  std::size_t max_body_bytes = 32 * 1024 * 1024;
  // An exchange that moves no byte either way for this long ends as "timed_out"; 0: no such
  // limit. Whole seconds, since that is what the HTTP library measures.
  std::chrono::seconds idle_timeout{0};
  // Test-only: one more trusted CA (PEM), added to the system's roots. Certificate
  // and host-name verification always stay on.
  std::string extra_ca_pem{};
};

// Receives the response head and each body chunk as it arrives; returning false
// ends the exchange early and successfully.
using HttpChunkHandler = std::function<bool(const HttpResponseHead&, std::string_view chunk)>;

class HttpClient {
 public:
  // Fails with "invalid_request" when extra_ca_pem holds no certificate, or
  // "client" when the HTTP library cannot be set up.
  static Result<HttpClient> create(HttpClientOptions options = {});

  // Runs one exchange and returns the whole response.
  HttpResult<HttpResponse> send(const HttpRequest& request) const;

  // Runs one exchange handing the body to `on_chunk` instead of keeping it; the
  // returned response has an empty body. The body cap counts the chunks.
  HttpResult<HttpResponseHead> send_streamed(const HttpRequest& request,
                                             const HttpChunkHandler& on_chunk) const;

 private:
  struct Impl;
  explicit HttpClient(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace zuvo::base::net
