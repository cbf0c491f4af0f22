#include "desktop/dictation_socket/take_outbox.h"

#include <gtest/gtest.h>

#include "base/digest.h"
#include "desktop/dictation_socket/wire_format.h"

namespace zuvo::desktop::dictation_socket {
namespace {

const std::string kStart = R"({"type":"start","takeId":"take-1"})";

class TakeOutboxTest : public ::testing::Test {
 protected:
  TakeOutbox outbox_{"take-1"};

  std::vector<OutboxFrame> drain() {
    std::vector<OutboxFrame> frames;
    while (auto f = outbox_.next_frame()) frames.push_back(std::move(*f));
    return frames;
  }
};

TEST_F(TakeOutboxTest, StartAudioStopInOrder) {
  EXPECT_FALSE(outbox_.queue_audio("ab")) << "no audio before the start";
  EXPECT_FALSE(outbox_.queue_stop()) << "no stop before the start";
  ASSERT_TRUE(outbox_.queue_start(kStart));
  EXPECT_FALSE(outbox_.queue_start(kStart)) << "one start per take";
  EXPECT_TRUE(outbox_.queue_audio(""));
  EXPECT_TRUE(outbox_.queue_audio("abcd"));
  ASSERT_TRUE(outbox_.queue_stop());
  EXPECT_FALSE(outbox_.queue_stop());
  EXPECT_FALSE(outbox_.queue_audio("ef")) << "no audio after the stop";
  EXPECT_FALSE(outbox_.overflowed());

  const auto frames = drain();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].kind, FrameKind::start);
  EXPECT_EQ(frames[0].data, kStart);
  EXPECT_EQ(frames[1].kind, FrameKind::audio);
  EXPECT_EQ(frames[1].data, "abcd");
  EXPECT_EQ(frames[2].kind, FrameKind::stop);
  EXPECT_EQ(frames[2].data, R"({"type":"stop"})");
  EXPECT_EQ(outbox_.total_audio_sent(), 4u);
  EXPECT_EQ(outbox_.audio_digest(), base::sha256("abcd"));
}

TEST_F(TakeOutboxTest, StartTextIsChecked) {
  for (const std::string& text : {std::string(), std::string("nope"), std::string(R"({"type":"stop","takeId":"take-1"})"),
                                  std::string(R"({"type":"start","takeId":"take-2"})"), std::string(R"({"type":"start"})")}) {
    EXPECT_FALSE(outbox_.queue_start(text)) << text;
  }
  std::string big = R"({"type":"start","takeId":"take-1","pad":")";
  big += std::string(kMaxStartBytes + 1 - big.size() - 2, 'x') + "\"}";
  EXPECT_FALSE(outbox_.queue_start(big));
  EXPECT_FALSE(outbox_.overflowed());
  EXPECT_TRUE(outbox_.queue_start(kStart));
}

TEST_F(TakeOutboxTest, AudioPiecesJoinWhileTheFrameStaysSmall) {
  ASSERT_TRUE(outbox_.queue_start(kStart));
  (void)outbox_.next_frame();
  struct Case {
    std::vector<std::size_t> pieces;
    std::vector<std::size_t> frames;
  };
  const Case cases[] = {
      {{20000, 20000}, {20000, 20000}},
      {{10000, 20000}, {30000}},
      {{16384, 16384, 1}, {32768, 1}},
      {{40000}, {32768, 7232}},
  };
  for (const auto& c : cases) {
    for (auto size : c.pieces) ASSERT_TRUE(outbox_.queue_audio(std::string(size, 'a')));
    std::vector<std::size_t> sizes;
    for (const auto& f : drain()) sizes.push_back(f.data.size());
    EXPECT_EQ(sizes, c.frames);
    outbox_.acknowledge_audio(outbox_.unacknowledged_audio_bytes());
  }
}

TEST_F(TakeOutboxTest, OversizedAudioOverflowsTheOutbox) {
  ASSERT_TRUE(outbox_.queue_start(kStart));
  ASSERT_TRUE(outbox_.queue_audio("abc"));
  EXPECT_FALSE(outbox_.queue_audio(std::string(600000, 'a')));
  EXPECT_TRUE(outbox_.overflowed());
  EXPECT_EQ(outbox_.waiting_items(), 0u) << "everything waiting is dropped";
  EXPECT_FALSE(outbox_.queue_audio("d"));
  EXPECT_FALSE(outbox_.queue_stop());
  EXPECT_FALSE(outbox_.next_frame());
}

TEST_F(TakeOutboxTest, WaitingAudioIsHeldTo512KiB) {
  ASSERT_TRUE(outbox_.queue_start(kStart));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(outbox_.queue_audio(std::string(32768, 'a')));
  EXPECT_EQ(outbox_.waiting_audio_bytes(), 524288u);
  EXPECT_FALSE(outbox_.queue_audio("a"));
  EXPECT_TRUE(outbox_.overflowed());
}

TEST_F(TakeOutboxTest, UnacknowledgedAudioHoldsBackTheNextFrame) {
  ASSERT_TRUE(outbox_.queue_start(kStart));
  (void)outbox_.next_frame();
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(outbox_.queue_audio(std::string(32768, static_cast<char>('a' + i))));
    ASSERT_TRUE(outbox_.next_frame());
  }
  EXPECT_EQ(outbox_.unacknowledged_audio_bytes(), 524288u);
  ASSERT_TRUE(outbox_.queue_audio("z"));
  EXPECT_FALSE(outbox_.next_frame()) << "the line holds 512 KiB unacknowledged";
  outbox_.acknowledge_audio(1);
  auto frame = outbox_.next_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->data, "z");
  EXPECT_EQ(outbox_.total_audio_sent(), 524289u);
}

}  // namespace
}  // namespace zuvo::desktop::dictation_socket
