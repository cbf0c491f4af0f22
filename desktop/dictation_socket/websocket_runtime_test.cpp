#include "desktop/dictation_socket/websocket_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "os/clock/manual_clock.h"
#include "testing/fake_cloud.h"

namespace zuvo::desktop::dictation_socket {
namespace {

using namespace std::chrono_literals;

const std::expected<bool, TakeExecutorError> kNotAccepted{false};

// Collects a line's events for the test thread.
class Events {
 public:
  LineCallback callback() {
    return [this](const LineEvent& e) {
      std::lock_guard lock(mu_);
      events_.push_back(e);
      cv_.notify_all();
    };
  }
  std::optional<LineEvent> wait_for_text(const std::string& text) {
    std::unique_lock lock(mu_);
    const bool seen = cv_.wait_for(lock, 10s, [&] {
      return std::ranges::any_of(events_, [&](const LineEvent& e) { return e.text == text; });
    });
    return seen ? std::optional(LineEvent{LineEvent::Kind::message, text, false}) : std::nullopt;
  }
  std::vector<LineEvent> events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  std::optional<LineEvent> wait_for(LineEvent::Kind kind) {
    std::unique_lock lock(mu_);
    std::optional<LineEvent> found;
    cv_.wait_for(lock, 10s, [&] {
      for (const auto& e : events_) {
        if (e.kind == kind) found = e;
      }
      return found.has_value();
    });
    return found;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<LineEvent> events_;
};

class WebSocketRuntimeTest : public ::testing::Test {
 protected:
  std::unique_ptr<RealtimeConnection> open(std::string address, Events& events) {
    auto executor = runtime_.take_executor_new(16);
    EXPECT_TRUE(executor.has_value());
    auto session = runtime_.open_send_session(**executor);
    EXPECT_TRUE(session.has_value());
    auto token = std::make_shared<TokenCell>();
    token->set(base::SecretString("tok-123"));
    auto client = runtime_.build_socket_client(*session, {"id", cloud_.base_url(), std::move(address), true, "beta", token});
    EXPECT_TRUE(client.has_value());
    auto line = runtime_.start_connection_wait(std::move(*client), *session, events.callback(), 10s);
    EXPECT_TRUE(line.has_value());
    return std::move(*line);
  }

  testing::FakeCloud cloud_{{.tls = true}};
  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  WebSocketRuntime runtime_{{.extra_ca_pem = cloud_.certificate_pem(), .clock = clock_}};
};

std::string start_for(std::string_view take_id) { return realtime_capabilities(take_id, 16000); }

TEST_F(WebSocketRuntimeTest, ClaimedLineSendsTheStartMessageThenStreamsTheCapture) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<testing::FakeWebSocketMessage> received;
  std::optional<testing::FakeRequest> upgrade;
  cloud_.websocket("/v1/realtime", [&](testing::FakeWebSocket& ws) {
    {
      std::lock_guard lock(mu);
      upgrade = ws.upgrade_request();
    }
    while (auto m = ws.receive()) {
      std::lock_guard lock(mu);
      received.push_back(*m);
      cv.notify_all();
      if (!m->binary) ws.send_text(R"({"type":"ready"})");
    }
  });
  Events events;
  auto line = open(cloud_.ws_base_url() + "/v1/realtime", events);
  ASSERT_TRUE(events.wait_for(LineEvent::Kind::opened));

  auto capture = new_shared_capture();
  capture->write(std::string(4000, '\x01'));
  EXPECT_EQ(line->claim(take_request_new({"entry-9", "s", {}}, {}, start_for("entry-8")), capture), kNotAccepted)
      << "a start message of another take is never sent";
  auto claim = line->claim(take_request_new({"entry-9", "s", {}}, {}, start_for("entry-9")), capture);
  ASSERT_TRUE(claim.has_value());
  EXPECT_TRUE(*claim);
  EXPECT_EQ(line->claim(take_request_new({"entry-10", "s", {}}, {}, "{}"), capture), kNotAccepted)
      << "a claimed line cannot be claimed again";

  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] {
      std::size_t audio = 0;
      for (const auto& m : received) audio += m.binary ? m.data.size() : 0;
      return audio == 4000;
    }));
    ASSERT_FALSE(received.empty());
    EXPECT_FALSE(received.front().binary);
    EXPECT_EQ(received.front().data, start_for("entry-9"));
    ASSERT_TRUE(upgrade.has_value());
    EXPECT_EQ(upgrade->header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(upgrade->header("Zuvo-Build-Channel"), "beta");
  }
  auto message = events.wait_for(LineEvent::Kind::message);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text, R"({"type":"ready"})");

  line->close_within(3s);
  EXPECT_TRUE(line->ended());
}

TEST_F(WebSocketRuntimeTest, StreamingAudioIsKeptAliveWithPingsWhosePongsStayOnTheLine) {
  std::mutex mu;
  std::condition_variable cv;
  std::size_t audio = 0;
  std::vector<std::string> texts;
  cloud_.websocket("/v1/realtime", [&](testing::FakeWebSocket& ws) {
    while (auto m = ws.receive()) {
      {
        std::lock_guard lock(mu);
        if (m->binary) audio += m->data.size();
        else texts.push_back(m->data);
        cv.notify_all();
      }
      if (m->data == R"({"type":"ping","nonce":"t1"})") {
        ws.send_text(R"({"type":"pong","nonce":"t1"})");
        ws.send_text(R"({"type":"ready"})");
      }
    }
  });
  const auto wait_audio = [&](std::size_t bytes) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 10s, [&] { return audio == bytes; });
  };
  Events events;
  auto line = open(cloud_.ws_base_url() + "/v1/realtime", events);
  ASSERT_TRUE(events.wait_for(LineEvent::Kind::opened));
  auto capture = new_shared_capture();
  capture->write(std::string(3200, '\x01'));
  const std::expected<bool, TakeExecutorError> accepted{true};
  ASSERT_EQ(line->claim(take_request_new({"entry-1", "s", {}}, {}, start_for("entry-1")), capture), accepted);
  ASSERT_TRUE(wait_audio(3200));
  clock_->advance(1900ms);
  capture->write(std::string(3200, '\x02'));
  ASSERT_TRUE(wait_audio(6400));
  clock_->advance(100ms);
  capture->write(std::string(3200, '\x03'));
  ASSERT_TRUE(events.wait_for_text(R"({"type":"ready"})"));
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(texts, (std::vector<std::string>{start_for("entry-1"), R"({"type":"ping","nonce":"t1"})"}))
        << "one ping, 2 s after the first audio frame";
  }
  for (const auto& e : events.events()) EXPECT_EQ(e.text.find("pong"), std::string::npos) << "answered pongs stay here";
  line->close_within(3s);
}

TEST_F(WebSocketRuntimeTest, RefusedUpgradeEndsTheLineAndRefusesItsClaim) {
  cloud_.route("GET", "/v1/realtime", [](const testing::FakeRequest&) { return testing::FakeResponse{401, {}, "no"}; });
  Events events;
  auto line = open(cloud_.ws_base_url() + "/v1/realtime", events);
  auto ended = events.wait_for(LineEvent::Kind::ended);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->text, "upgrade_refused (401)");
  EXPECT_TRUE(line->ended());
  EXPECT_EQ(line->claim(take_request_new({"e", "s", {}}, {}, start_for("e")), new_shared_capture()), kNotAccepted);
}

TEST_F(WebSocketRuntimeTest, DroppedConnectionIsReportedAsEnded) {
  cloud_.websocket("/v1/realtime", [](testing::FakeWebSocket& ws) { ws.close(1011, "gone"); });
  Events events;
  auto line = open(cloud_.ws_base_url() + "/v1/realtime", events);
  auto ended = events.wait_for(LineEvent::Kind::ended);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->text, "closed (1011)");
  EXPECT_TRUE(line->ended());
}

TEST_F(WebSocketRuntimeTest, NothingListeningEndsTheLineOffline) {
  std::string address;
  {
    testing::FakeCloud gone({.tls = true});
    address = gone.ws_base_url() + "/v1/realtime";
  }
  Events events;
  auto line = open(address, events);
  auto ended = events.wait_for(LineEvent::Kind::ended);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->text, "offline");
}

TEST(WebSocketRuntimeBuild, ClientAndSessionFailuresCarryTheirDisplayText) {
  WebSocketRuntime runtime;
  auto executor = runtime.take_executor_new(16);
  ASSERT_TRUE(executor.has_value());
  auto session = runtime.open_send_session(**executor);
  ASSERT_TRUE(session.has_value());
  struct Case {
    std::string address;
    std::optional<std::string> channel;
    std::string code;
  };
  for (const Case& c : {Case{"wss://h/v1/realtime", "nightly", "invalid_build_channel"},
                        Case{"wss://h/v1/realtime", "development", "invalid_build_channel"},
                        Case{"https://h/v1/realtime", std::nullopt, "construction_failed"},
                        Case{"ws://h/v1/realtime", std::nullopt, "construction_failed"},
                        Case{"ws://127.0.0.1.evil.example/v1/realtime", std::nullopt, "construction_failed"}}) {
    auto client = runtime.build_socket_client(*session, {"id", "https://h", c.address, false, c.channel, nullptr});
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().code, c.code);
  }
  for (const std::string& token : {std::string("tok\r\nX-Other: 1"), std::string(16378, 't'), std::string("  ")}) {
    auto cell = std::make_shared<TokenCell>();
    cell->set(base::SecretString(token));
    auto client = runtime.build_socket_client(*session, {"id", "https://h", "wss://h/v1/realtime", false, "stable", cell});
    ASSERT_FALSE(client.has_value()) << "a token that cannot be a header value is never sent";
    EXPECT_EQ(client.error().code, "construction_failed");
  }
  runtime.close();
  auto closed = runtime.open_send_session(**executor);
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error().code, "runtime_closed");
}

}  // namespace
}  // namespace zuvo::desktop::dictation_socket
