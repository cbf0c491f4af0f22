#pragma once
// The blocking HTTP transport of sign-in and account calls. Every call returns only when the
// exchange is over (15 s to connect, 30 s for the whole exchange, no redirects, no retries, no
// cookies). Statuses are not interpreted except by fetch_picture: every status is a reply.
//
// Failures are Errors whose code is the whole story: "method", "form", "runtime", "thread",
// "panic", "timeout", "connect", "request", "status", "reply_too_large", "body". Messages carry
// no URL query, header value or body, so they are safe to log.
//
// Thread-safe: several threads may call one transport at once. On a thread that belongs to an
// asynchronous runtime (see AsyncRuntimeThread) the exchange runs on a one-off thread
// "zuvo-sign-in-http" that is joined before the call returns; elsewhere on the calling thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace zuvo::base::net {
class HttpClient;
}

namespace zuvo::desktop::identity {

using HttpPairs = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string url;                   // absolute
  HttpPairs headers{};               // sent in list order
  std::optional<HttpPairs> form{};   // sent as an application/x-www-form-urlencoded body
  std::string method = "GET";        // an HTTP method token
};

struct HttpReply {
  // Every Authorization header of the reply, in reply order; values with a byte outside 32..126
  // (tab allowed) are left out.
  std::vector<std::string> authorization;
  std::string body;  // UTF-8, invalid sequences replaced by U+FFFD
  std::uint16_t status = 0;
};

// What sign-in code holds: one blocking exchange without a JSON body.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual base::Result<HttpReply> send(const HttpRequest& request) = 0;
};

inline constexpr std::size_t kMaxTextReplyBytes = 1'048'576;
inline constexpr std::size_t kMaxPictureBytes = 524'288;
inline constexpr std::string_view kPictureAccept = "image/png, image/jpeg, image/webp, image/gif";

struct TransportOptions {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
  std::chrono::milliseconds total_timeout = std::chrono::seconds(30);
  std::string extra_ca_pem{};  // test-only: one more trusted CA (PEM)
};

class BlockingHttpClient final : public HttpTransport {
 public:
  ~BlockingHttpClient() override;  // shuts the runtime down, then releases the client
  BlockingHttpClient(const BlockingHttpClient&) = delete;
  BlockingHttpClient& operator=(const BlockingHttpClient&) = delete;

  base::Result<HttpReply> send(const HttpRequest& request) override;
  // Sends `json` (possibly empty) as an application/json body; a request with a form is refused
  // with "form" and nothing is sent.
  base::Result<HttpReply> send_json(const HttpRequest& request, std::string_view json);
  // GET with Accept `kPictureAccept`; the body's bytes as they came. Only status 200 is a
  // picture ("status" otherwise); more than kMaxPictureBytes is "reply_too_large".
  base::Result<std::string> fetch_picture(std::string_view url);

  bool has_runtime() const { return runtime_.load(); }

 private:
  friend base::Result<std::unique_ptr<BlockingHttpClient>> build_http_client(TransportOptions options);
  friend void shut_down_transport_runtime(BlockingHttpClient& transport);
  explicit BlockingHttpClient(std::unique_ptr<base::net::HttpClient> client);
  base::Result<HttpReply> execute_request(const HttpRequest& request, std::optional<std::string_view> json);

  std::atomic<bool> runtime_{true};
  std::unique_ptr<base::net::HttpClient> client_;
};

// Builds a transport with its own client; fails with "client" when the HTTP library cannot be
// set up. Nothing is shared between transports.
base::Result<std::unique_ptr<BlockingHttpClient>> build_http_client(TransportOptions options = {});

// Leaves the transport without a runtime: later calls fail with "runtime"; calls under way end
// on their own. Does nothing the second time.
void shut_down_transport_runtime(BlockingHttpClient& transport);

// Marks the calling thread, for the life of this object, as a thread of an asynchronous runtime
// (the hub's task and blocking pools enter one on each of their threads). Nests.
class AsyncRuntimeThread {
 public:
  AsyncRuntimeThread();
  ~AsyncRuntimeThread();
  AsyncRuntimeThread(const AsyncRuntimeThread&) = delete;
  AsyncRuntimeThread& operator=(const AsyncRuntimeThread&) = delete;
};
bool async_runtime_is_current();

// Runs `operation` to completion: on the calling thread when no asynchronous runtime is current,
// else on a new thread "zuvo-sign-in-http" joined before returning. Fails with "thread" when that
// thread cannot start, "panic" when the operation throws on it.
base::Status run_blocking(std::move_only_function<void()> operation);

// The application/x-www-form-urlencoded form of `pairs` ("+" for a blank).
std::string encode_form(const HttpPairs& pairs);

}  // namespace zuvo::desktop::identity
