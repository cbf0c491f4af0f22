#include "base/net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/fake_cloud.h"

namespace zuvo::base::net {
namespace {

using namespace std::chrono_literals;
using testing::FakeCloud;
using testing::FakeRequest;
using testing::FakeResponse;

HttpClient make_client(const FakeCloud& cloud, HttpClientOptions options = {}) {
  options.extra_ca_pem = cloud.certificate_pem();
  auto client = HttpClient::create(std::move(options));
  EXPECT_TRUE(client) << client.error().message;
  return *client;
}

// A port nothing listens on: the fake cloud's, after it stopped.
std::uint16_t closed_port() {
  FakeCloud cloud;
  return cloud.port();
}

class HttpClientOverTransport : public ::testing::TestWithParam<bool> {
 protected:
  HttpClientOverTransport() : cloud_({.tls = GetParam()}), client_(make_client(cloud_)) {}
  std::string url(std::string_view path) const { return cloud_.base_url() + std::string(path); }

  FakeCloud cloud_;
  HttpClient client_;
};

INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpClientOverTransport, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST_P(HttpClientOverTransport, CarriesMethodHeadersAndBodyBothWays) {
  cloud_.route("POST", "/v1/echo", [](const FakeRequest& r) {
    return FakeResponse{201, {{"X-Reply", "first"}, {"X-Reply", "second"}, {"Content-Type", "application/x-zuvo"}},
                        "got " + r.body};
  });
  const std::string body("a\0b\xff\r\n", 6);
  HttpRequest request{.method = "POST",
                      .url = url("/v1/echo?x=1&y=%20"),
                      .headers = {{"X-Rep", "a"}, {"Authorization", "Bearer t"}, {"X-Rep", "b"}, {"X-Empty", ""}},
                      .body = body};
  auto response = client_.send(request);
  ASSERT_TRUE(response) << response.error().error.message;

  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, "got " + body);
  EXPECT_EQ(response->header("x-REPLY"), "second");
  EXPECT_EQ(response->header("content-type"), "application/x-zuvo");
  EXPECT_EQ(std::count_if(response->headers.begin(), response->headers.end(),
                          [](const HttpHeader& h) { return h.first == "X-Reply"; }),
            2);

  const auto seen = cloud_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/v1/echo?x=1&y=%20");
  EXPECT_EQ(seen[0].body, body);
  testing::FakeHeaders sent;
  for (const auto& h : seen[0].headers) {
    if (h.first.starts_with("X-") || h.first == "Authorization") sent.push_back(h);
  }
  EXPECT_EQ(sent, (testing::FakeHeaders{{"X-Rep", "a"}, {"Authorization", "Bearer t"}, {"X-Rep", "b"}, {"X-Empty", ""}}));
  // Nothing of curl's own choosing beside what HTTP needs.
  EXPECT_FALSE(seen[0].header("Content-Type"));
  EXPECT_FALSE(seen[0].header("Accept"));
  EXPECT_FALSE(seen[0].header("Expect"));
}

TEST_P(HttpClientOverTransport, SendsEachMethodWithItsBody) {
  struct Case {
    std::string method;
    std::string body;
  };
  const Case cases[] = {{"GET", ""}, {"PUT", "put-body"}, {"DELETE", ""}, {"PATCH", "{}"}, {"POST", ""},
                        {"REPORT", "x"}};
  for (const auto& c : cases) {
    cloud_.route(c.method, "/m", [](const FakeRequest& r) { return FakeResponse{200, {}, r.method + ":" + r.body}; });
    auto response = client_.send({.method = c.method, .url = url("/m"), .body = c.body});
    ASSERT_TRUE(response) << c.method << " " << response.error().error.message;
    EXPECT_EQ(response->body, c.method + ":" + c.body);
  }
  cloud_.route("HEAD", "/m", [](const FakeRequest&) { return FakeResponse{204, {{"X-Head", "1"}}, "unseen"}; });
  auto head = client_.send({.method = "HEAD", .url = url("/m")});
  ASSERT_TRUE(head) << head.error().error.message;
  EXPECT_EQ(head->status, 204);
  EXPECT_EQ(head->header("x-head"), "1");
  EXPECT_EQ(head->body, "");
}

TEST_P(HttpClientOverTransport, AnyStatusIsAResponseAndRedirectsWaitToBeAsked) {
  cloud_.route("GET", "/fail", [](const FakeRequest&) { return FakeResponse{503, {}, "busy"}; });
  cloud_.route("GET", "/moved", [this](const FakeRequest&) {
    return FakeResponse{302, {{"Location", url("/there")}}, ""};
  });
  cloud_.route("GET", "/there", [](const FakeRequest&) { return FakeResponse{200, {}, "arrived"}; });

  auto busy = client_.send({.url = url("/fail")});
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->body, "busy");

  auto missing = client_.send({.url = url("/nowhere")});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  auto moved = client_.send({.url = url("/moved")});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->header("location"), url("/there"));

  auto followed = client_.send({.url = url("/moved"), .follow_redirects = true});
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "arrived");
}

TEST_P(HttpClientOverTransport, BodyCapAllowsExactlyTheCapAndFailsOneMore) {
  constexpr std::size_t cap = 1000;
  cloud_.route("GET", "/sized", [](const FakeRequest& r) {
    return FakeResponse{200, {}, std::string(r.target.ends_with("over") ? cap + 1 : cap, 'x')};
  });
  // Chunked, so no length is known up front and the cap is met while reading.
  auto stream = cloud_.event_stream("GET", "/chunked");
  stream->push_raw(std::string(600, 'y'));
  stream->push_raw(std::string(401, 'y'));
  stream->end();

  auto exact = client_.send({.url = url("/sized?exact"), .max_body_bytes = cap});
  ASSERT_TRUE(exact) << exact.error().error.message;
  EXPECT_EQ(exact->body.size(), cap);

  for (const char* path : {"/sized?over", "/chunked"}) {
    auto over = client_.send({.url = url(path), .max_body_bytes = cap});
    ASSERT_FALSE(over) << path;
    EXPECT_EQ(over.error().error.code, "response_too_large") << path;
    EXPECT_EQ(over.error().stage, HttpFailureStage::body) << path;
  }
}

TEST_P(HttpClientOverTransport, StalledServerTimesOut) {
  cloud_.stall("GET", "/slow");
  auto response = client_.send({.url = url("/slow"), .total_timeout = 300ms});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().error.code, "timed_out");
  EXPECT_EQ(response.error().stage, HttpFailureStage::timeout);
}

TEST_P(HttpClientOverTransport, ServerSilentPastTheIdleLimitTimesOut) {
  cloud_.stall("GET", "/slow");
  const HttpClient client = make_client(cloud_, {.total_timeout = 10min, .idle_timeout = 1s});
  auto response = client.send({.url = url("/slow")});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().error.code, "timed_out");
  EXPECT_EQ(response.error().stage, HttpFailureStage::timeout);
}

TEST_P(HttpClientOverTransport, StreamsEventsAsTheyArrive) {
  auto stream = cloud_.event_stream("POST", "/notes");
  stream->push_event("draft", "one");
  std::string seen;
  int chunks = 0;
  // The second event is only pushed once the first has reached us, so a client
  // that waited for the whole body would time out instead.
  auto head = client_.send_streamed(
      {.method = "POST", .url = url("/notes"), .body = "{}", .total_timeout = 10s},
      [&](const HttpResponseHead& h, std::string_view chunk) {
        EXPECT_EQ(h.status, 200);
        EXPECT_EQ(h.header("content-type"), "text/event-stream");
        seen += chunk;
        if (++chunks == 1) {
          stream->push_event("final", "two\nlines");
          stream->end();
        }
        return true;
      });
  ASSERT_TRUE(head) << head.error().error.message;
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(seen, "event: draft\ndata: one\n\nevent: final\ndata: two\ndata: lines\n\n");
}

TEST_P(HttpClientOverTransport, StreamStoppedByTheHandlerEndsWithoutWaiting) {
  auto stream = cloud_.event_stream("GET", "/forever");
  stream->push_event("", "first");
  std::string seen;
  auto head = client_.send_streamed({.url = url("/forever"), .total_timeout = 10s},
                                    [&](const HttpResponseHead&, std::string_view chunk) {
                                      seen += chunk;
                                      return false;
                                    });
  ASSERT_TRUE(head) << head.error().error.message;
  EXPECT_EQ(seen, "data: first\n\n");
}

TEST_P(HttpClientOverTransport, RefusesHeadersThatWouldSplitTheRequest) {
  const HttpHeaders bad[] = {{{"X-Bad", "a\r\nX-Injected: 1"}}, {{"X-Bad", std::string("a\0b", 3)}},
                             {{"Bad Name", "v"}}, {{"", "v"}}};
  for (const auto& headers : bad) {
    auto response = client_.send({.url = url("/any"), .headers = headers});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().error.code, "invalid_request");
    EXPECT_EQ(response.error().stage, HttpFailureStage::request);
  }
  auto bad_method = client_.send({.method = "GE T", .url = url("/any")});
  ASSERT_FALSE(bad_method);
  EXPECT_EQ(bad_method.error().error.code, "invalid_request");
  EXPECT_TRUE(cloud_.requests().empty());
}

TEST_P(HttpClientOverTransport, ServesManyThreadsAtOnce) {
  cloud_.route("POST", "/n", [](const FakeRequest& r) { return FakeResponse{200, {}, r.body}; });
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const std::string body = std::to_string(t * 100 + i);
        auto response = client_.send({.method = "POST", .url = url("/n"), .body = body});
        if (response && response->body == body) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 80);
}

TEST(HttpClient, RefusedConnectionIsOfflineAtConnect) {
  auto client = HttpClient::create();
  ASSERT_TRUE(client);
  auto response = client->send({.url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().error.code, "offline");
  EXPECT_EQ(response.error().stage, HttpFailureStage::connect);
  EXPECT_EQ(stage_name(response.error().stage), "connect");
}

TEST(HttpClient, UntrustedCertificateFailsTls) {
  FakeCloud cloud({.tls = true});
  FakeCloud other({.tls = true});
  cloud.route("GET", "/", [](const FakeRequest&) { return FakeResponse{200, {}, "secret"}; });

  auto system_roots_only = HttpClient::create();
  auto trusts_another = HttpClient::create({.extra_ca_pem = other.certificate_pem()});
  ASSERT_TRUE(system_roots_only);
  ASSERT_TRUE(trusts_another);
  for (const auto* client : {&*system_roots_only, &*trusts_another}) {
    auto response = client->send({.url = cloud.base_url() + "/"});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().error.code, "tls");
    EXPECT_EQ(response.error().stage, HttpFailureStage::connect);
  }
  EXPECT_TRUE(cloud.requests().empty());

  // The same certificate is good for the name localhost too.
  auto trusting = make_client(cloud);
  auto by_name = trusting.send({.url = "https://localhost:" + std::to_string(cloud.port()) + "/"});
  ASSERT_TRUE(by_name) << by_name.error().error.message;
  EXPECT_EQ(by_name->body, "secret");
}

TEST(HttpClient, CertificateForAnotherNameFailsTls) {
  FakeCloud cloud({.tls = true, .tls_names = "DNS:cloud.example"});
  auto response = make_client(cloud).send({.url = cloud.base_url() + "/"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().error.code, "tls");
  EXPECT_TRUE(cloud.requests().empty());
}

TEST(HttpClient, ExtraCaWithoutCertificateIsRefused) {
  auto client = HttpClient::create({.extra_ca_pem = "not a certificate"});
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().code, "invalid_request");
}

}  // namespace
}  // namespace zuvo::base::net
