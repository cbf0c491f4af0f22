#include "desktop/identity/clerk_flow/sign_in_http.h"

#include <exception>

#include "base/named_thread.h"
#include "base/net/header_rules.h"
#include "base/net/http_client.h"
#include "base/utf.h"

namespace zuvo::desktop::identity {
namespace {

namespace net = base::net;

thread_local int runtime_depth = 0;

// Our error for a failed exchange; `body_started` tells a time-out in the body from one before it.
base::Error transport_error(const net::HttpFailure& failure, bool body_started) {
  std::string code;
  if (failure.error.code == "response_too_large") {
    code = "reply_too_large";
  } else {
    switch (failure.stage) {
      case net::HttpFailureStage::connect: code = "connect"; break;
      case net::HttpFailureStage::timeout: code = body_started ? "body" : "timeout"; break;
      case net::HttpFailureStage::body: code = "body"; break;
      case net::HttpFailureStage::request: code = "request"; break;
    }
  }
  return base::Error{std::move(code), failure.error.code};
}

bool visible_ascii(std::string_view value) {
  for (const unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

std::vector<std::string> authorization_values(const net::HttpHeaders& headers) {
  std::vector<std::string> out;
  for (const auto& [name, value] : headers) {
    if (base::ascii_iequals(name, "Authorization") && visible_ascii(value)) out.push_back(value);
  }
  return out;
}

void append_form_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
}

}  // namespace

std::string encode_form(const HttpPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    append_form_text(out, name);
    out.push_back('=');
    append_form_text(out, value);
  }
  return out;
}

AsyncRuntimeThread::AsyncRuntimeThread() { ++runtime_depth; }
AsyncRuntimeThread::~AsyncRuntimeThread() { --runtime_depth; }
bool async_runtime_is_current() { return runtime_depth > 0; }

base::Status run_blocking(std::move_only_function<void()> operation) {
  if (!async_runtime_is_current()) {
    operation();
    return base::ok();
  }
  bool panicked = false;
  auto worker = base::NamedThread::spawn("zuvo-sign-in-http", [&] {
    try {
      operation();
    } catch (...) {
      panicked = true;
    }
  });
  if (!worker) return base::fail("thread", worker.error().message);
  (void)worker->join();
  if (panicked) return base::fail("panic");
  return base::ok();
}

BlockingHttpClient::BlockingHttpClient(std::unique_ptr<net::HttpClient> client) : client_(std::move(client)) {}

BlockingHttpClient::~BlockingHttpClient() { shut_down_transport_runtime(*this); }

base::Result<std::unique_ptr<BlockingHttpClient>> build_http_client(TransportOptions options) {
  net::HttpClientOptions client_options;
  client_options.connect_timeout = options.connect_timeout;
  client_options.total_timeout = options.total_timeout;
  client_options.max_body_bytes = kMaxTextReplyBytes;
  client_options.extra_ca_pem = std::move(options.extra_ca_pem);
  auto client = net::HttpClient::create(std::move(client_options));
  if (!client) return base::fail("client", client.error().code);
  return std::unique_ptr<BlockingHttpClient>(
      new BlockingHttpClient(std::make_unique<net::HttpClient>(std::move(*client))));
}

void shut_down_transport_runtime(BlockingHttpClient& transport) { transport.runtime_.store(false); }

base::Result<HttpReply> BlockingHttpClient::send(const HttpRequest& request) {
  return execute_request(request, std::nullopt);
}

base::Result<HttpReply> BlockingHttpClient::send_json(const HttpRequest& request, std::string_view json) {
  if (request.form) return base::fail("form");
  return execute_request(request, json);
}

base::Result<HttpReply> BlockingHttpClient::execute_request(const HttpRequest& request,
                                                            std::optional<std::string_view> json) {
  if (!net::is_http_token(request.method)) return base::fail("method");
  net::HttpRequest out;
  out.method = request.method;
  out.url = request.url;
  out.headers = request.headers;
  if (request.form) {
    out.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    out.body = encode_form(*request.form);
  }
  if (json) {
    out.headers.emplace_back("Content-Type", "application/json");
    out.body = std::string(*json);
  }
  out.max_body_bytes = kMaxTextReplyBytes;
  if (!has_runtime()) return base::fail("runtime");

  base::Result<HttpReply> result = base::fail("panic");
  const auto ran = run_blocking([&] {
    std::string body;
    const auto head = client_->send_streamed(out, [&](const net::HttpResponseHead&, std::string_view chunk) {
      body.append(chunk);
      return true;
    });
    if (!head) {
      result = std::unexpected(transport_error(head.error(), !body.empty()));
      return;
    }
    HttpReply reply;
    reply.status = static_cast<std::uint16_t>(head->status);
    reply.authorization = authorization_values(head->headers);
    reply.body = base::repair_utf8(body);
    result = std::move(reply);
  });
  if (!ran) return std::unexpected(ran.error());
  return result;
}

base::Result<std::string> BlockingHttpClient::fetch_picture(std::string_view url) {
  net::HttpRequest out;
  out.method = "GET";
  out.url = std::string(url);
  out.headers.emplace_back("Accept", std::string(kPictureAccept));
  // A stated length above the cap is refused before any of the body is read.
  out.max_body_bytes = kMaxPictureBytes;
  if (!has_runtime()) return base::fail("runtime");

  base::Result<std::string> result = base::fail("panic");
  const auto ran = run_blocking([&] {
    std::string body;
    bool wrong_status = false;
    const auto head = client_->send_streamed(out, [&](const net::HttpResponseHead& h, std::string_view chunk) {
      if (h.status != 200) {
        wrong_status = true;
        return false;
      }
      body.append(chunk);
      return true;
    });
    if (wrong_status || (head && head->status != 200)) {
      result = base::fail("status");
    } else if (!head) {
      result = std::unexpected(transport_error(head.error(), !body.empty()));
    } else {
      result = std::move(body);
    }
  });
  if (!ran) return std::unexpected(ran.error());
  return result;
}

}  // namespace zuvo::desktop::identity
