#include "testing/fake_cloud.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/net/http_client.h"
#include "base/net/websocket_client.h"

namespace zuvo::testing {
namespace {

using namespace std::chrono_literals;
using base::net::HttpClient;
using base::net::WebSocketClient;

// Stopping must not wait for clients: a stalled request, a WebSocket handler
// blocked in receive and an event stream that never ends all finish with it.
TEST(FakeCloud, StopsWhileConnectionsAreBusy) {
  auto cloud = std::make_unique<FakeCloud>();
  cloud->stall("GET", "/stall");
  cloud->websocket("/ws", [](FakeWebSocket& ws) { ws.receive(); });
  auto stream = cloud->event_stream("GET", "/events");
  const std::string base = cloud->base_url();

  auto http = HttpClient::create();
  ASSERT_TRUE(http);
  auto stalled = std::async(std::launch::async, [&] { return http->send({.url = base + "/stall", .total_timeout = 60s}); });
  auto streamed = std::async(std::launch::async, [&] {
    return http->send_streamed({.url = base + "/events", .total_timeout = 60s},
                               [](const auto&, std::string_view) { return true; });
  });
  auto socket = WebSocketClient::connect(cloud->ws_base_url() + "/ws");
  ASSERT_TRUE(socket) << socket.error().error.message;
  ASSERT_TRUE(stream->wait_connected(10s));
  ASSERT_TRUE(cloud->wait_for_requests(3, 10s));

  cloud.reset();

  auto stalled_result = stalled.get();
  ASSERT_FALSE(stalled_result);
  EXPECT_NE(stalled_result.error().error.code, "timed_out");
  auto streamed_result = streamed.get();
  ASSERT_FALSE(streamed_result);
  EXPECT_NE(streamed_result.error().error.code, "timed_out");
  auto received = socket->receive(10s);
  ASSERT_FALSE(received);
  EXPECT_NE(received.error().error.code, "timed_out");
}

TEST(FakeCloud, RecordsRequestsAndAnswersUnknownRoutesWith404) {
  FakeCloud cloud;
  cloud.route("PUT", "/known", [](const FakeRequest& r) {
    return FakeResponse{200, {}, r.header("X-Value").value_or("none")};
  });
  auto http = HttpClient::create();
  ASSERT_TRUE(http);
  auto known = http->send({.method = "PUT", .url = cloud.base_url() + "/known?q=1", .headers = {{"x-value", "v"}},
                           .body = "b"});
  auto wrong_method = http->send({.url = cloud.base_url() + "/known"});
  ASSERT_TRUE(known);
  ASSERT_TRUE(wrong_method);
  EXPECT_EQ(known->body, "v");
  EXPECT_EQ(wrong_method->status, 404);

  const auto seen = cloud.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].path, "/known");
  EXPECT_EQ(seen[0].target, "/known?q=1");
  EXPECT_EQ(seen[0].body, "b");
  EXPECT_EQ(seen[1].method, "GET");
}

}  // namespace
}  // namespace zuvo::testing
