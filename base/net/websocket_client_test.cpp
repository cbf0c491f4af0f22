#include "base/net/websocket_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "testing/fake_cloud.h"

namespace zuvo::base::net {
namespace {

using namespace std::chrono_literals;
using testing::FakeCloud;
using testing::FakeWebSocket;

void echo(FakeWebSocket& ws) {
  while (auto message = ws.receive()) {
    if (message->binary ? !ws.send_binary(message->data) : !ws.send_text(message->data)) return;
  }
}

class WebSocketOverTransport : public ::testing::TestWithParam<bool> {
 protected:
  WebSocketOverTransport() : cloud_({.tls = GetParam()}) {}

  WebSocketResult<WebSocketClient> connect(std::string_view path, WebSocketOptions options = {}) {
    options.extra_ca_pem = cloud_.certificate_pem();
    options.connect_timeout = 5s;
    return WebSocketClient::connect(cloud_.ws_base_url() + std::string(path), options);
  }

  FakeCloud cloud_;
};

INSTANTIATE_TEST_SUITE_P(PlainAndTls, WebSocketOverTransport, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST_P(WebSocketOverTransport, EchoesTextAndBinaryAndShowsTheCloseCode) {
  std::promise<std::optional<std::uint16_t>> close_code;
  std::promise<testing::FakeRequest> upgrade;
  cloud_.websocket("/live", [&](FakeWebSocket& ws) {
    upgrade.set_value(ws.upgrade_request());
    echo(ws);
    close_code.set_value(ws.peer_close_code());
  });

  auto client = connect("/live?track=mic", {.headers = {{"Authorization", "Bearer tok"}, {"X-Track", "mic"}}});
  ASSERT_TRUE(client) << client.error().error.message;

  const std::string bytes("\x00\x01\xfe\xff", 4);
  ASSERT_TRUE(client->send_text("hello"));
  ASSERT_TRUE(client->send_binary(bytes));
  auto text = client->receive(5s);
  ASSERT_TRUE(text) << text.error().error.message;
  EXPECT_EQ(text->kind, WebSocketMessageKind::text);
  EXPECT_EQ(text->data, "hello");
  auto binary = client->receive(5s);
  ASSERT_TRUE(binary) << binary.error().error.message;
  EXPECT_EQ(binary->kind, WebSocketMessageKind::binary);
  EXPECT_EQ(binary->data, bytes);

  client->close(4000, "done");
  EXPECT_FALSE(client->is_open());
  auto after = client->receive(100ms);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().error.code, "offline");

  auto request = upgrade.get_future().get();
  EXPECT_EQ(request.target, "/live?track=mic");
  EXPECT_EQ(request.header("authorization"), "Bearer tok");
  EXPECT_EQ(request.header("x-track"), "mic");
  EXPECT_EQ(close_code.get_future().get(), std::optional<std::uint16_t>(4000));
}

TEST_P(WebSocketOverTransport, PeerCloseCarriesItsCodeAndReason) {
  cloud_.websocket("/bye", [](FakeWebSocket& ws) { ws.close(4001, "going away now"); });
  auto client = connect("/bye");
  ASSERT_TRUE(client) << client.error().error.message;
  auto received = client->receive(5s);
  ASSERT_FALSE(received);
  EXPECT_EQ(received.error().error.code, "closed");
  EXPECT_EQ(received.error().close_code, 4001);
  EXPECT_EQ(received.error().close_reason, "going away now");
  EXPECT_FALSE(client->is_open());
}

TEST_P(WebSocketOverTransport, ReceiveTimeOutKeepsTheConnectionAndLosesNothing) {
  cloud_.websocket("/quiet", [](FakeWebSocket& ws) {
    if (auto go = ws.receive(); go && go->data == "go") ws.send_text("late");
    ws.receive();
  });
  auto client = connect("/quiet");
  ASSERT_TRUE(client) << client.error().error.message;
  auto nothing = client->receive(100ms);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().error.code, "timed_out");
  EXPECT_TRUE(client->is_open());
  ASSERT_TRUE(client->send_text("go"));
  auto late = client->receive(5s);
  ASSERT_TRUE(late) << late.error().error.message;
  EXPECT_EQ(late->data, "late");
}

TEST_P(WebSocketOverTransport, AnswersPingsWhileReceiving) {
  std::promise<int> pongs;
  cloud_.websocket("/ping", [&](FakeWebSocket& ws) {
    ws.ping("are you there");
    ws.send_text("after ping");
    ws.receive();  // the pong is read on the way to the client's "ack"
    pongs.set_value(ws.pongs_received());
  });
  auto client = connect("/ping");
  ASSERT_TRUE(client) << client.error().error.message;
  auto message = client->receive(5s);
  ASSERT_TRUE(message) << message.error().error.message;
  EXPECT_EQ(message->data, "after ping");
  ASSERT_TRUE(client->send_text("ack"));
  EXPECT_EQ(pongs.get_future().get(), 1);
}

TEST_P(WebSocketOverTransport, UpgradeRefusalCarriesTheStatus) {
  auto client = connect("/no-such-socket");
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().error.code, "upgrade_refused");
  EXPECT_EQ(client.error().upgrade_status, 404);
}

TEST_P(WebSocketOverTransport, UnansweredUpgradeTimesOut) {
  cloud_.stall("GET", "/stalled");
  WebSocketOptions options{.extra_ca_pem = cloud_.certificate_pem()};
  options.connect_timeout = 300ms;
  auto client = WebSocketClient::connect(cloud_.ws_base_url() + "/stalled", options);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().error.code, "timed_out");
}

TEST(WebSocketClient, RefusedConnectionIsOffline) {
  std::uint16_t port = 0;
  {
    FakeCloud cloud;
    port = cloud.port();
  }
  auto client = WebSocketClient::connect("ws://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().error.code, "offline");
}

TEST(WebSocketClient, UntrustedCertificateFailsTls) {
  FakeCloud cloud({.tls = true});
  FakeCloud other({.tls = true});
  std::atomic<bool> reached{false};
  cloud.websocket("/s", [&](FakeWebSocket&) { reached = true; });
  for (const std::string& extra : {std::string(), other.certificate_pem()}) {
    auto client = WebSocketClient::connect(cloud.ws_base_url() + "/s", {.extra_ca_pem = extra});
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().error.code, "tls");
  }
  EXPECT_FALSE(reached.load());
}

TEST(WebSocketClient, CertificateForAnotherNameFailsTls) {
  FakeCloud cloud({.tls = true, .tls_names = "DNS:cloud.example"});
  cloud.websocket("/s", [](FakeWebSocket&) {});
  WebSocketOptions options;
  options.extra_ca_pem = cloud.certificate_pem();
  auto client = WebSocketClient::connect(cloud.ws_base_url() + "/s", options);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().error.code, "tls");
}

TEST(WebSocketClient, CloseReturnsWhenThePeerNeverAnswers) {
  FakeCloud cloud;
  std::promise<void> release;
  auto released = release.get_future().share();
  cloud.websocket("/deaf", [released](FakeWebSocket&) { released.wait(); });  // never reads
  auto client = WebSocketClient::connect(cloud.ws_base_url() + "/deaf");
  ASSERT_TRUE(client) << client.error().error.message;
  client->close(1000, "", 200ms);
  EXPECT_FALSE(client->is_open());
  release.set_value();
}

TEST(WebSocketClient, RefusesBadUrlsAndHeadersBeforeConnecting) {
  FakeCloud cloud;
  const std::string base = "127.0.0.1:" + std::to_string(cloud.port());
  struct Case {
    std::string url;
    HttpHeaders headers;
  };
  const Case cases[] = {
      {"http://" + base + "/", {}},
      {"ws://user:pw@" + base + "/", {}},
      {"not a url", {}},
      {"ws://" + base + "/", {{"X-Bad", "a\nb"}}},
      {"ws://" + base + "/", {{"Bad:Name", "v"}}},
  };
  for (const auto& c : cases) {
    auto client = WebSocketClient::connect(c.url, {.headers = c.headers});
    ASSERT_FALSE(client) << c.url;
    EXPECT_EQ(client.error().error.code, "invalid_request") << c.url;
  }
  EXPECT_TRUE(cloud.requests().empty());
}

}  // namespace
}  // namespace zuvo::base::net
