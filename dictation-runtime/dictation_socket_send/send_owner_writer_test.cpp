#include "dictation-runtime/dictation_socket_send/send_owner_writer.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zuvo::dictation_runtime {
namespace {

constexpr std::string_view kStart = R"({"type":"start","takeId":"take-1","sampleRate":16000})";

class SendOwnerWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = start_dictation_runtime(8);
    ASSERT_TRUE(started.has_value());
    runtime.emplace(std::move(*started));
    auto opened = open_send_owner(*runtime, nullptr);
    ASSERT_TRUE(opened.has_value());
    owner = *opened;
    CaptureIdentityEnvelopeV1 envelope;
    envelope.take_key.uid = "capture-uid";
    ASSERT_TRUE(bind_take(*owner, envelope, "take-1"));
    ASSERT_TRUE(admit_start(*owner, std::string(kStart)));
  }
  // Hands, takes and settles one frame; its payload.
  std::optional<std::string> write_one(std::uint64_t token) {
    auto frame = next_frame(*owner, token);
    if (!frame) return std::nullopt;
    auto payload = take_payload(*owner, frame->number);
    EXPECT_TRUE(settle_frame(*owner, frame->number, true).has_value());
    return payload;
  }

  std::optional<DictationRuntime> runtime;
  std::shared_ptr<SendOwner> owner;
};

TEST_F(SendOwnerWriterTest, FramesLeaveInQueueOrderForTheAttachedWriterOnly) {
  EXPECT_FALSE(attach_writer(*owner).first) << "not connected yet";
  ASSERT_TRUE(mark_connected(*owner));
  const auto [claimed, claim] = claim_send_owner(*owner);
  ASSERT_TRUE(claimed);
  auto [attached, token] = attach_writer(*owner);
  ASSERT_TRUE(attached);
  EXPECT_GT(token, claim);
  EXPECT_FALSE(attach_writer(*owner).first) << "one writer at a time";

  ASSERT_TRUE(admit_audio(*owner, "abcd"));
  ASSERT_TRUE(admit_stop(*owner));
  EXPECT_EQ(write_one(token), std::string(kStart));
  EXPECT_EQ(write_one(token), "abcd");
}

TEST_F(SendOwnerWriterTest, PayloadIsTakenOnceAndClaimsAreNotSettledHere) {
  ASSERT_TRUE(mark_connected(*owner));
  const auto [claimed, claim] = claim_send_owner(*owner);
  ASSERT_TRUE(claimed);
  auto [attached, token] = attach_writer(*owner);
  ASSERT_TRUE(attached);
  ASSERT_TRUE(admit_audio(*owner, "abcd"));
  ASSERT_TRUE(admit_stop(*owner));

  auto start = next_frame(*owner, token);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->kind, FrameKind::start);
  EXPECT_FALSE(settle_frame(*owner, start->number, true)) << "a write of a payload never taken";
  EXPECT_EQ(take_payload(*owner, start->number), std::string(kStart));
  EXPECT_EQ(take_payload(*owner, start->number), std::nullopt);
  EXPECT_EQ(settle_frame(*owner, start->number, true), FrameKind::start);
  EXPECT_EQ(settle_frame(*owner, claim, true), std::nullopt);

  EXPECT_EQ(write_one(token), "abcd");
  EXPECT_EQ(write_one(token), R"({"type":"stop"})");
  EXPECT_EQ(next_frame(*owner, token), std::nullopt);
  EXPECT_TRUE(detach_writer(*owner, token));
  EXPECT_FALSE(detach_writer(*owner, token));
  auto [again, fresh] = attach_writer(*owner);
  ASSERT_TRUE(again);
  EXPECT_NE(fresh, token);
  EXPECT_EQ(next_frame(*owner, token), std::nullopt) << "a stale token";

  const SendOwnerStatus status = send_owner_status(*owner);
  EXPECT_TRUE(status.start_sent);
  EXPECT_EQ(status.handed_audio_bytes, 4u);
  EXPECT_EQ(status.written_audio_bytes, 4u);
}

TEST_F(SendOwnerWriterTest, TheUnsettledAudioWindowHoldsBackTheNextAudioFrame) {
  ASSERT_TRUE(mark_connected(*owner));
  auto [attached, token] = attach_writer(*owner);
  ASSERT_TRUE(attached);
  ASSERT_TRUE(write_one(token));  // the start
  // 16 frames of 32,768 bytes fill the 524,288-byte window exactly.
  std::vector<std::uint64_t> handed;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(admit_audio(*owner, std::string(32768, 'a'))) << i;
  for (int i = 0; i < 16; ++i) {
    auto frame = next_frame(*owner, token);
    ASSERT_TRUE(frame) << i;
    handed.push_back(frame->number);
  }
  ASSERT_TRUE(admit_audio(*owner, "b"));
  EXPECT_EQ(next_frame(*owner, token), std::nullopt);
  ASSERT_TRUE(take_payload(*owner, handed.front()));
  ASSERT_TRUE(settle_frame(*owner, handed.front(), true));
  EXPECT_TRUE(next_frame(*owner, token).has_value());
}

TEST_F(SendOwnerWriterTest, TransportEndDropsTheQueueAndDrainsOnceEverythingIsSettled) {
  ASSERT_TRUE(mark_connected(*owner));
  EXPECT_FALSE(confirm_transport_ended(*owner));
  auto [attached, token] = attach_writer(*owner);
  ASSERT_TRUE(attached);
  auto start = next_frame(*owner, token);
  ASSERT_TRUE(start);
  ASSERT_TRUE(admit_audio(*owner, "abcdef"));

  transport_ended(*owner);
  EXPECT_TRUE(confirm_transport_ended(*owner));
  SendOwnerStatus status = send_owner_status(*owner);
  EXPECT_EQ(status.dropped_audio_bytes, 6u);
  EXPECT_FALSE(status.drained) << "a handed frame and the writer remain";
  EXPECT_EQ(settle_frame(*owner, start->number, false), FrameKind::start);
  EXPECT_TRUE(detach_writer(*owner, token));
  status = send_owner_status(*owner);
  EXPECT_TRUE(status.send_failed);
  EXPECT_TRUE(status.drained);
  EXPECT_FALSE(attach_writer(*owner).first);
}

}  // namespace
}  // namespace zuvo::dictation_runtime
