#include "desktop/identity/clerk_flow/sign_in_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/named_thread.h"
#include "testing/fake_cloud.h"

namespace zuvo::desktop::identity {
namespace {

using namespace std::chrono_literals;
using testing::FakeCloud;
using testing::FakeRequest;
using testing::FakeResponse;

class SignInHttpTest : public ::testing::Test {
 protected:
  std::unique_ptr<BlockingHttpClient> transport(std::chrono::milliseconds total = 30s) {
    TransportOptions options;
    options.extra_ca_pem = cloud.certificate_pem();
    options.total_timeout = total;
    auto built = build_http_client(options);
    EXPECT_TRUE(built.has_value());
    return std::move(*built);
  }
  std::string url(std::string_view path) const { return cloud.base_url() + std::string(path); }

  FakeCloud cloud{testing::FakeCloudOptions{.tls = true}};
};

TEST_F(SignInHttpTest, SendsHeadersInOrderAndTheFormEncoded) {
  cloud.route("POST", "/v1/client", [](const FakeRequest&) { return FakeResponse{200, {}, "{}"}; });
  auto http = transport();
  HttpRequest request{url("/v1/client?_is_native=true"),
                      {{"x-first", "1"}, {"x-second", "2"}},
                      HttpPairs{{"redirect_url", "zuvo-dev://auth-callback"}, {"a b", "c&d=e~*"}},
                      "POST"};
  const auto reply = http->send(request);
  ASSERT_TRUE(reply.has_value()) << reply.error().code;
  EXPECT_EQ(reply->status, 200);
  const auto seen = cloud.requests().at(0);
  EXPECT_EQ(seen.target, "/v1/client?_is_native=true");
  EXPECT_EQ(seen.body, "redirect_url=zuvo-dev%3A%2F%2Fauth-callback&a+b=c%26d%3De%7E*");
  EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
  std::vector<std::string> ours;
  for (const auto& [name, value] : seen.headers) {
    if (name.starts_with("x-")) ours.push_back(name);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"x-first", "x-second"}));
}

TEST_F(SignInHttpTest, EveryStatusIsAReplyAndRedirectsAreNotFollowed) {
  cloud.route("GET", "/boom", [](const FakeRequest&) { return FakeResponse{500, {}, "went wrong"}; });
  cloud.route("GET", "/moved", [](const FakeRequest&) {
    return FakeResponse{302, {{"Location", "/elsewhere"}}, "see there"};
  });
  auto http = transport();
  const auto boom = http->send({url("/boom")});
  ASSERT_TRUE(boom.has_value());
  EXPECT_EQ(boom->status, 500);
  EXPECT_EQ(boom->body, "went wrong");
  const auto moved = http->send({url("/moved")});
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->body, "see there");
  EXPECT_EQ(cloud.requests().size(), 2u);
}

TEST_F(SignInHttpTest, AuthorizationValuesInOrderWithoutInvisibleBytes) {
  cloud.route("GET", "/auth", [](const FakeRequest&) {
    return FakeResponse{200,
                        {{"Authorization", "first"}, {"Authorization", "caf\xC3\xA9"}, {"Authorization", "Bearer x"}},
                        "bad \xC3(utf"};
  });
  auto http = transport();
  const auto reply = http->send({url("/auth")});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->authorization, (std::vector<std::string>{"first", "Bearer x"}));
  EXPECT_EQ(reply->body, "bad \xEF\xBF\xBD(utf");
}

TEST_F(SignInHttpTest, TextReplyLimitIsExactlyOneMebibyte) {
  cloud.route("GET", "/full", [](const FakeRequest&) { return FakeResponse{200, {}, std::string(kMaxTextReplyBytes, 'a')}; });
  cloud.route("GET", "/over", [](const FakeRequest&) {
    return FakeResponse{200, {}, std::string(kMaxTextReplyBytes + 1, 'a')};
  });
  auto http = transport();
  const auto full = http->send({url("/full")});
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->body.size(), kMaxTextReplyBytes);
  const auto over = http->send({url("/over")});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "reply_too_large");
}

TEST_F(SignInHttpTest, RefusalsSendNothing) {
  auto http = transport();
  const auto method = http->send({url("/x"), {}, {}, "GE T"});
  ASSERT_FALSE(method.has_value());
  EXPECT_EQ(method.error().code, "method");
  const auto form = http->send_json({url("/x"), {}, HttpPairs{{"a", "b"}}, "POST"}, "{}");
  ASSERT_FALSE(form.has_value());
  EXPECT_EQ(form.error().code, "form");
  shut_down_transport_runtime(*http);
  const auto runtime = http->send({url("/x")});
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().code, "runtime");
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(SignInHttpTest, SendJsonSetsTheContentType) {
  cloud.route("POST", "/json", [](const FakeRequest&) { return FakeResponse{201, {}, "ok"}; });
  auto http = transport();
  const auto reply = http->send_json({url("/json"), {}, {}, "POST"}, R"({"a":1})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 201);
  EXPECT_EQ(cloud.requests().at(0).header("Content-Type"), "application/json");
  EXPECT_EQ(cloud.requests().at(0).body, R"({"a":1})");
}

TEST_F(SignInHttpTest, ExchangeFailuresByStage) {
  cloud.stall("GET", "/silent");
  auto stream = cloud.event_stream("GET", "/dribble");
  stream->push_raw("part of a body");
  auto http = transport(1500ms);

  const auto silent = http->send({url("/silent")});
  ASSERT_FALSE(silent.has_value());
  EXPECT_EQ(silent.error().code, "timeout");

  const auto dribble = http->send({url("/dribble")});
  ASSERT_FALSE(dribble.has_value());
  EXPECT_EQ(dribble.error().code, "body");

  const auto bad_url = http->send({"https://[not a url"});
  ASSERT_FALSE(bad_url.has_value());
  EXPECT_EQ(bad_url.error().code, "request");

  const auto bad_header = http->send({url("/x"), {{"bad name", "v"}}});
  ASSERT_FALSE(bad_header.has_value());
  EXPECT_EQ(bad_header.error().code, "request");
}

TEST(SignInHttpConnect, ClosedPortIsConnect) {
  std::string base;
  {
    FakeCloud gone;
    base = gone.base_url();
  }
  auto http = build_http_client();
  ASSERT_TRUE(http.has_value());
  const auto reply = (*http)->send({base + "/v1/client"});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().code, "connect");
}

TEST_F(SignInHttpTest, PictureChecksStatusAndSize) {
  const std::string exact(kMaxPictureBytes, 'p');
  cloud.route("GET", "/exact", [&](const FakeRequest&) { return FakeResponse{200, {}, exact}; });
  cloud.route("GET", "/over", [](const FakeRequest&) { return FakeResponse{200, {}, std::string(kMaxPictureBytes + 1, 'p')}; });
  cloud.route("GET", "/found", [](const FakeRequest&) { return FakeResponse{302, {{"Location", "/exact"}}, ""}; });
  cloud.route("GET", "/same", [](const FakeRequest&) { return FakeResponse{304, {}, ""}; });
  cloud.route("GET", "/missing", [](const FakeRequest&) { return FakeResponse{404, {}, "no picture here"}; });
  auto http = transport();

  const auto got = http->fetch_picture(url("/exact"));
  ASSERT_TRUE(got.has_value()) << got.error().code;
  EXPECT_EQ(*got, exact);
  EXPECT_EQ(cloud.requests().at(0).header("Accept"), std::string(kPictureAccept));

  struct Case {
    const char* path;
    const char* code;
  };
  for (const Case& c : {Case{"/over", "reply_too_large"}, Case{"/found", "status"}, Case{"/same", "status"},
                        Case{"/missing", "status"}}) {
    const auto reply = http->fetch_picture(url(c.path));
    ASSERT_FALSE(reply.has_value()) << c.path;
    EXPECT_EQ(reply.error().code, c.code) << c.path;
  }
}

TEST(RunBlocking, PlainThreadRunsHereAndRuntimeThreadUsesAWorker) {
  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  ASSERT_TRUE(run_blocking([&] { ran_on = std::this_thread::get_id(); }).has_value());
  EXPECT_EQ(ran_on, caller);

  AsyncRuntimeThread runtime;
  std::string name;
  ASSERT_TRUE(run_blocking([&] {
                ran_on = std::this_thread::get_id();
                name = base::current_thread_name();
              }).has_value());
  EXPECT_NE(ran_on, caller);
  EXPECT_EQ(name, "zuvo-sign-in-http");

  const auto panic = run_blocking([] { throw std::runtime_error("broken"); });
  ASSERT_FALSE(panic.has_value());
  EXPECT_EQ(panic.error().code, "panic");
}

TEST_F(SignInHttpTest, RuntimeThreadStillGetsTheReply) {
  cloud.route("GET", "/v1/client", [](const FakeRequest&) { return FakeResponse{200, {}, "hello"}; });
  auto http = transport();
  AsyncRuntimeThread runtime;
  const auto reply = http->send({url("/v1/client")});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, "hello");
  const auto picture = http->fetch_picture(url("/v1/client"));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(*picture, "hello");
}

}  // namespace
}  // namespace zuvo::desktop::identity
