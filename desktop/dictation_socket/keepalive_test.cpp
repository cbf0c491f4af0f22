#include "desktop/dictation_socket/keepalive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/net/websocket_client.h"
#include "os/clock/manual_clock.h"
#include "testing/fake_cloud.h"

namespace zuvo::desktop::dictation_socket {
namespace {

using namespace std::chrono_literals;

class KeepaliveTest : public ::testing::Test {
 protected:
  // Sends recorded into `sent`; fails while `fail_sends` is set.
  std::function<bool(std::string_view)> sender() {
    return [this](std::string_view text) {
      sent_.emplace_back(text);
      return !fail_sends_;
    };
  }
  std::vector<std::string> nonces() const {
    std::vector<std::string> out;
    for (const auto& p : record_.snapshot().outstanding) out.push_back(p.nonce);
    return out;
  }

  os::ManualClock clock_;
  LivenessRecord record_;
  std::vector<std::string> sent_;
  bool fail_sends_ = false;
};

TEST_F(KeepaliveTest, PingsCountUpFromT1AfterEachReset) {
  ASSERT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  ASSERT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  EXPECT_EQ(sent_, (std::vector<std::string>{R"({"type":"ping","nonce":"t1"})", R"({"type":"ping","nonce":"t2"})"}));
  EXPECT_EQ(nonces(), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(record_.snapshot().last_ping_at, clock_.monotonic_now());
  EXPECT_FALSE(record_.snapshot().send_started) << "cleared once the send ended";
  record_.reset();
  ASSERT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  EXPECT_EQ(sent_.back(), R"({"type":"ping","nonce":"t1"})");
}

TEST_F(KeepaliveTest, AFailedSendEndsTheStepButKeepsThePingOutstanding) {
  fail_sends_ = true;
  EXPECT_FALSE(send_keepalive_ping(sender(), record_, clock_));
  EXPECT_EQ(nonces(), (std::vector<std::string>{"t1"}));
}

TEST_F(KeepaliveTest, NoPingBeyond256Outstanding) {
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  sent_.clear();
  EXPECT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(record_.snapshot().ping_counter, 256u);
}

TEST_F(KeepaliveTest, APongAnswersItsPingAndEveryOlderOne) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  EXPECT_FALSE(take_pong(R"({"type":"pong","nonce":"t9"})", record_));
  EXPECT_TRUE(take_pong(R"({"type":"pong","nonce":"t3"})", record_));
  EXPECT_EQ(nonces(), (std::vector<std::string>{"t4"}));
  EXPECT_FALSE(take_pong(R"({"type":"pong","nonce":"t3"})", record_)) << "already answered";
}

TEST_F(KeepaliveTest, OnlyWellFormedPongsMatch) {
  ASSERT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  std::string padded = R"({"type":"pong","nonce":"t1","pad":")";
  padded += std::string(kMaxPongBytes + 1 - padded.size() - 2, 'x') + "\"}";
  ASSERT_EQ(padded.size(), 1025u);
  for (const std::string& text : {padded, std::string(R"({"type":"Pong","nonce":"t1"})"),
                                  std::string(R"({"type":"pong","nonce":1})"), std::string(R"({"type":"pong"})"),
                                  std::string("pong t1"), std::string(R"(["pong","t1"])")}) {
    EXPECT_FALSE(take_pong(text, record_)) << text;
  }
  EXPECT_EQ(nonces().size(), 1u);
  padded.erase(padded.size() - 3, 1);
  EXPECT_TRUE(take_pong(padded, record_)) << "1,024 bytes still count";
}

TEST_F(KeepaliveTest, AudioPingsFollowATwoSecondSchedule) {
  EXPECT_FALSE(ping_due_after_frame(record_, FrameKind::start, clock_));
  EXPECT_FALSE(ping_due_after_frame(record_, FrameKind::audio, clock_)) << "the first audio frame starts the rule";
  clock_.advance(1900ms);
  EXPECT_FALSE(ping_due_after_frame(record_, FrameKind::audio, clock_));
  clock_.advance(100ms);
  ASSERT_TRUE(ping_due_after_frame(record_, FrameKind::audio, clock_));
  ASSERT_TRUE(send_keepalive_ping(sender(), record_, clock_));
  clock_.advance(1900ms);
  EXPECT_FALSE(ping_due_after_frame(record_, FrameKind::audio, clock_)) << "1.9 s after the last ping";
  clock_.advance(100ms);
  EXPECT_TRUE(ping_due_after_frame(record_, FrameKind::audio, clock_)) << "2.0 s after the last ping";
}

TEST_F(KeepaliveTest, TheStopFramePingsOncePerReset) {
  EXPECT_TRUE(ping_due_after_frame(record_, FrameKind::stop, clock_));
  EXPECT_FALSE(ping_due_after_frame(record_, FrameKind::stop, clock_));
  record_.reset();
  EXPECT_TRUE(ping_due_after_frame(record_, FrameKind::stop, clock_));
}

TEST_F(KeepaliveTest, ARequestedPingWaitsForAudio) {
  record_.request_ping();
  EXPECT_FALSE(ping_due_after_send_turn(record_)) << "no audio sent yet";
  EXPECT_FALSE(record_.snapshot().ping_requested) << "the request is read once";
  (void)ping_due_after_frame(record_, FrameKind::audio, clock_);
  record_.request_ping();
  EXPECT_TRUE(ping_due_after_send_turn(record_));
  EXPECT_FALSE(ping_due_after_send_turn(record_));
}

TEST_F(KeepaliveTest, SendStartedStampKeepsTheFirstInstant) {
  stamp_send_started(record_, clock_);
  const auto first = clock_.monotonic_now();
  clock_.advance(1s);
  stamp_send_started(record_, clock_);
  EXPECT_EQ(record_.snapshot().send_started, first);
  clear_send_started(record_);
  EXPECT_FALSE(record_.snapshot().send_started);
}

// Pings over a real line to the loopback cloud, answered by its pongs.
TEST(KeepaliveLineTest, PingsOnTheLineAreAnsweredByPongs) {
  testing::FakeCloud cloud;
  std::mutex mu;
  std::vector<std::string> pings;
  cloud.websocket("/v1/realtime", [&](testing::FakeWebSocket& ws) {
    while (auto m = ws.receive()) {
      const auto ping = nlohmann::json::parse(m->data, nullptr, false);
      if (!ping.is_object() || ping.value("type", "") != "ping") continue;
      {
        std::lock_guard lock(mu);
        pings.push_back(m->data);
      }
      ws.send_text(nlohmann::json{{"type", "pong"}, {"nonce", ping["nonce"]}}.dump());
    }
  });
  auto line = base::net::WebSocketClient::connect(cloud.ws_base_url() + "/v1/realtime");
  ASSERT_TRUE(line.has_value());
  os::ManualClock clock;
  LivenessRecord record;
  const std::function<bool(std::string_view)> send = [&](std::string_view text) {
    return line->send_text(text).has_value();
  };
  ASSERT_TRUE(send_keepalive_ping(send, record, clock));
  ASSERT_TRUE(send_keepalive_ping(send, record, clock));
  EXPECT_EQ(record.snapshot().outstanding.size(), 2u);
  int answered = 0;
  while (answered < 2) {
    auto message = line->receive(10s);
    ASSERT_TRUE(message.has_value());
    ASSERT_TRUE(take_pong(message->data, record)) << message->data;
    ++answered;
  }
  EXPECT_TRUE(record.snapshot().outstanding.empty());
  std::lock_guard lock(mu);
  EXPECT_EQ(pings, (std::vector<std::string>{R"({"type":"ping","nonce":"t1"})", R"({"type":"ping","nonce":"t2"})"}));
}

}  // namespace
}  // namespace zuvo::desktop::dictation_socket
