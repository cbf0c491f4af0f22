#include "base/net/http_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <exception>
#include <mutex>

#include "base/net/header_rules.h"

namespace zuvo::base::net {

namespace {

constexpr std::size_t kMaxIdleHandles = 8;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const HttpHeader& h) { return equals_ignoring_case(h.first, name); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

HttpFailure failure(std::string code, HttpFailureStage stage, std::string message) {
  return HttpFailure{Error{std::move(code), std::move(message)}, stage};
}

bool global_init() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return code == CURLE_OK;
}

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::vector<X509Ptr> read_certificates(std::string_view pem) {
  std::vector<X509Ptr> out;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return out;
  while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) out.emplace_back(x);
  BIO_free(bio);
  ERR_clear_error();  // the loop ends on a "no start line" error
  return out;
}

// State of one exchange, reached from curl's callbacks.
struct Exchange {
  CURL* curl = nullptr;
  HttpResponseHead head;
  bool head_complete = false;
  std::string body;
  const HttpChunkHandler* on_chunk = nullptr;
  std::size_t cap = 0;
  std::size_t received = 0;
  bool too_large = false;
  bool stopped = false;
  std::exception_ptr handler_exception;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new response head (after a 1xx or a followed redirect) replaces the last.
    x.head.headers.clear();
    x.head_complete = false;
    return n;
  }
  if (trim(line).empty()) {
    x.head_complete = true;
    return n;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !x.head.headers.empty()) {
    auto& value = x.head.headers.back().second;  // obsolete line folding
    value += ' ';
    value += trim(line);
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  x.head.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                              std::string(trim(line.substr(colon + 1))));
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  if (x.received + n > x.cap) {
    x.too_large = true;
    return 0;
  }
  x.received += n;
  if (x.on_chunk == nullptr) {
    x.body.append(data, n);
    return n;
  }
  if (x.head.status == 0) {
    long status = 0;
    curl_easy_getinfo(x.curl, CURLINFO_RESPONSE_CODE, &status);
    x.head.status = static_cast<int>(status);
  }
  try {
    if (!(*x.on_chunk)(x.head, std::string_view(data, n))) {
      x.stopped = true;
      return 0;
    }
  } catch (...) {
    // Exceptions must not unwind through curl; the caller gets it back after.
    x.handler_exception = std::current_exception();
    return 0;
  }
  return n;
}

// Which curl results mean what to a caller:
// - "offline": the host could not be resolved (no DNS, or no network at all), the
//   connection was refused or the host/network was unreachable (COULDNT_CONNECT
//   covers ECONNREFUSED, ENETUNREACH, EHOSTUNREACH), or an open connection was
//   lost while sending or receiving. All of these clear up when the network does.
// - "timed_out": OPERATION_TIMEDOUT, for the connect and the total time-out alike.
// - "tls": the handshake or certificate check failed; the network is there but
//   the peer is not the one we trust, so it is not reported as offline.
HttpFailure classify(CURLcode rc, bool head_received, std::string detail) {
  const auto after = head_received ? HttpFailureStage::body : HttpFailureStage::request;
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return failure("offline", HttpFailureStage::connect, std::move(detail));
    case CURLE_OPERATION_TIMEDOUT:
      return failure("timed_out", HttpFailureStage::timeout, std::move(detail));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return failure("offline", after, std::move(detail));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return failure("tls", HttpFailureStage::connect, std::move(detail));
    case CURLE_FILESIZE_EXCEEDED:
      return failure("response_too_large", HttpFailureStage::body, std::move(detail));
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return failure("invalid_request", HttpFailureStage::request, std::move(detail));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return failure("invalid_response", after, std::move(detail));
    default:
      return failure("offline", after, std::move(detail));
  }
}

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
    if (equals_ignoring_case(it->first, name)) return std::string_view(it->second);
  }
  return std::nullopt;
}

std::string_view stage_name(HttpFailureStage stage) {
  switch (stage) {
    case HttpFailureStage::connect: return "connect";
    case HttpFailureStage::timeout: return "timeout";
    case HttpFailureStage::body: return "body";
    case HttpFailureStage::request: return "request";
  }
  return "request";
}

struct HttpClient::Impl {
  HttpClientOptions options;
  std::vector<X509Ptr> extra_roots;

  // Idle easy handles; a reused handle keeps its connections, DNS and TLS sessions.
  std::mutex mutex;
  std::vector<CURL*> idle;

  ~Impl() {
    for (CURL* h : idle) curl_easy_cleanup(h);
  }

  CURL* take() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        curl_easy_reset(h);
        return h;
      }
    }
    return curl_easy_init();
  }

  void give_back(CURL* h) {
    {
      std::lock_guard lock(mutex);
      if (idle.size() < kMaxIdleHandles) {
        idle.push_back(h);
        return;
      }
    }
    curl_easy_cleanup(h);
  }

  static CURLcode add_extra_roots(CURL*, void* ssl_ctx, void* user) {
    auto* self = static_cast<Impl*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    for (const auto& cert : self->extra_roots) X509_STORE_add_cert(store, cert.get());
    ERR_clear_error();
    return CURLE_OK;
  }

  HttpResult<HttpResponseHead> perform(const HttpRequest& request, Exchange& x);
};

HttpResult<HttpResponseHead> HttpClient::Impl::perform(const HttpRequest& request, Exchange& x) {
  if (!is_http_token(request.method)) {
    return std::unexpected(failure("invalid_request", HttpFailureStage::request, "bad method"));
  }
  std::unique_ptr<curl_slist, SlistFree> list;
  auto append = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) return false;
    (void)list.release();
    list.reset(next);
    return true;
  };
  for (const auto& [name, value] : request.headers) {
    if (!is_http_token(name) || !is_header_value_allowed(value)) {
      return std::unexpected(failure("invalid_request", HttpFailureStage::request, "bad header " + name));
    }
    // curl drops a header given as "Name:" and sends an empty one for "Name;".
    if (!append(value.empty() ? name + ";" : name + ": " + value)) {
      return std::unexpected(failure("offline", HttpFailureStage::request, "out of memory"));
    }
  }
  const bool sends_body = !request.body.empty() || request.method == "POST" || request.method == "PUT" ||
                          request.method == "PATCH";
  // Switch off what curl would add on its own, unless the caller set it.
  for (const char* name : {"Accept", "Expect", "Content-Type"}) {
    if (!has_header(request.headers, name) && !append(std::string(name) + ":")) {
      return std::unexpected(failure("offline", HttpFailureStage::request, "out of memory"));
    }
  }

  CURL* h = take();
  if (h == nullptr) return std::unexpected(failure("offline", HttpFailureStage::request, "no HTTP client"));
  x.curl = h;
  x.cap = request.max_body_bytes.value_or(options.max_body_bytes);
  char error_text[CURL_ERROR_SIZE] = {};

  const auto connect_ms = request.connect_timeout.value_or(options.connect_timeout).count();
  const auto total_ms = request.total_timeout.value_or(options.total_timeout).count();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(connect_ms, 1)));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(total_ms, 1)));
  if (options.idle_timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.idle_timeout.count()));
  }
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(x.cap));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!extra_roots.empty()) {
    // The extra roots go into each connection's own store; no cached store is shared.
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &Impl::add_extra_roots);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
  }
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (sends_body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Nothing of this exchange may outlive it in the pooled handle.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  give_back(h);
  x.curl = nullptr;

  if (x.handler_exception) std::rethrow_exception(x.handler_exception);
  x.head.status = static_cast<int>(status);
  if (x.too_large) {
    return std::unexpected(failure("response_too_large", HttpFailureStage::body,
                                   "body longer than " + std::to_string(x.cap) + " bytes"));
  }
  if (rc == CURLE_OK || (x.stopped && rc == CURLE_WRITE_ERROR)) return std::move(x.head);
  std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
  return std::unexpected(classify(rc, x.head_complete, std::move(detail)));
}

Result<HttpClient> HttpClient::create(HttpClientOptions options) {
  if (!global_init()) return fail("client", "curl_global_init failed");
  auto impl = std::make_shared<Impl>();
  if (!options.extra_ca_pem.empty()) {
    impl->extra_roots = read_certificates(options.extra_ca_pem);
    if (impl->extra_roots.empty()) return fail("invalid_request", "extra CA holds no PEM certificate");
  }
  impl->options = std::move(options);
  return HttpClient(std::move(impl));
}

HttpResult<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  Exchange x;
  auto head = impl_->perform(request, x);
  if (!head) return std::unexpected(std::move(head.error()));
  HttpResponse response;
  static_cast<HttpResponseHead&>(response) = std::move(*head);
  response.body = std::move(x.body);
  return response;
}

HttpResult<HttpResponseHead> HttpClient::send_streamed(const HttpRequest& request,
                                                       const HttpChunkHandler& on_chunk) const {
  Exchange x;
  x.on_chunk = &on_chunk;
  return impl_->perform(request, x);
}

}  // namespace zuvo::base::net
