#include "desktop/wasapi_input/normalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace zuvo::desktop::wasapi_input {
namespace {

struct Recorder final : CaptureEventSink {
  void emit(CaptureEvent event) override { events.push_back(std::move(event)); }

  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& e : events) {
      if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
    }
    return out;
  }

  std::vector<CaptureEvent> events;
};

MixFormat mono48k() { return {48000, 0, 1, 16, 2, SampleKind::i16}; }

CapturePacket packet(std::uint32_t frames, std::uint64_t position, std::uint64_t counter,
                     std::uint32_t block_bytes = 2, std::uint32_t flags = 0) {
  CapturePacket p;
  p.data = std::vector<std::uint8_t>(std::size_t{frames} * block_bytes, 0);
  p.frames = frames;
  p.flags = flags;
  p.device_position = position;
  p.counter_position = counter;
  return p;
}

PacketNormaliser normaliser(const MixFormat& format = mono48k()) {
  auto n = new_normaliser(format, 7, false, 0);
  EXPECT_TRUE(n.has_value());
  return std::move(*n);
}

TEST(PacketNormaliser, FirstPacketTimesOnTheCounterClock) {
  auto n = normaliser();
  Recorder sink;
  ASSERT_TRUE(normaliser_push(n, packet(480, 0, 10'000'000), 9, false, 0, sink));
  auto packets = sink.all<Packet>();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(packets[0].has_segment);
  EXPECT_EQ(packets[0].segment_generation, 7u);
  EXPECT_TRUE(packets[0].time_valid);
  EXPECT_EQ(packets[0].start_ns, 1'000'000'000u);
  EXPECT_EQ(packets[0].kept_frames, 480u);
  EXPECT_EQ(packets[0].capture_key, 9u);
  EXPECT_TRUE(n.first_known());
  EXPECT_EQ(n.first_time(), 1'000'000'000u);
  EXPECT_TRUE(n.end_known());
  EXPECT_EQ(n.expected_end(), 1'010'000'000u);
}

struct ContinuityCase {
  const char* name;
  std::uint64_t position;
  std::uint64_t counter;
  std::uint32_t flags;
  bool continuous;
};

TEST(PacketNormaliser, SecondPacketContinuity) {
  const ContinuityCase cases[] = {
      {"2000 ns late", 480, 10'100'020, 0, true},
      {"silent", 480, 10'100'000, kPacketSilent, true},
      {"210000 ns late", 480, 10'102'100, 0, false},
      {"one frame skipped", 481, 10'100'000, 0, false},
      {"discontinuity flag", 480, 10'100'000, kPacketDiscontinuity, false},
      {"timestamp error", 480, 10'100'000, kPacketTimestampError, false},
      {"earlier time", 480, 9'000'000, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = normaliser();
    Recorder sink;
    ASSERT_TRUE(normaliser_push(n, packet(480, 0, 10'000'000), 1, false, 0, sink));
    ASSERT_TRUE(normaliser_push(n, packet(480, c.position, c.counter, 2, c.flags), 1, false, 0, sink));
    ASSERT_TRUE(normaliser_push(n, packet(480, c.position + 480, c.counter + 100'000), 1, false, 0, sink));
    EXPECT_EQ(n.continuous(), c.continuous);
    const auto summary = flush_normaliser(n, EndRequest::none, 0, false, 1, sink);
    EXPECT_EQ(summary.clean, c.continuous);
    EXPECT_EQ(summary.start_known, c.continuous);
    EXPECT_EQ(summary.frames, 480u);  // 1440 frames at 48 kHz
    for (const auto& batch : sink.all<AudioBatch>()) {
      if (c.continuous) continue;
      // Once broken, the segment stays broken: later batches say so and carry no valid time.
      if (batch.push_report.emitted_before < 160) continue;
      EXPECT_FALSE(batch.continuous);
      EXPECT_TRUE(batch.discontinuity_seen);
      for (const auto& span : batch.timing_spans) EXPECT_FALSE(span.valid);
    }
  }
}

TEST(PacketNormaliser, BoundaryInsideAPacketKeepsFramesUpToIt) {
  auto n = normaliser();
  Recorder sink;
  ASSERT_TRUE(normaliser_push(n, packet(480, 0, 10'000'000), 1, true, 1'015'000'000, sink));
  auto cut = normaliser_push(n, packet(480, 480, 10'100'000), 1, true, 1'015'000'000, sink);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(*cut, PushOutcome::boundary_reached);
  EXPECT_EQ(sink.all<Packet>().back().kept_frames, 240u);
  EXPECT_EQ(n.expected_end(), 1'015'000'000u);
  const auto summary = flush_normaliser(n, EndRequest::boundary, 1'015'000'000, true, 1, sink);
  EXPECT_TRUE(summary.boundary_requested);
  EXPECT_TRUE(summary.boundary_reached);
  EXPECT_TRUE(summary.boundary_reached_clean);
  EXPECT_EQ(summary.frames, 240u);  // 720 frames
  EXPECT_EQ(summary.start_ns, 1'000'000'000u);
  EXPECT_EQ(summary.end_ns, 1'015'000'000u);
}

TEST(PacketNormaliser, PacketAfterTheBoundaryKeepsNothing) {
  auto n = normaliser();
  Recorder sink;
  ASSERT_TRUE(normaliser_push(n, packet(480, 0, 10'000'000), 1, false, 0, sink));
  auto after = normaliser_push(n, packet(480, 480, 10'100'000), 1, true, 1'005'000'000, sink);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after, PushOutcome::after_boundary);
  EXPECT_EQ(sink.all<Packet>().back().kept_frames, 0u);
  const auto summary = flush_normaliser(n, EndRequest::boundary, 1'005'000'000, false, 1, sink);
  EXPECT_FALSE(summary.boundary_reached);
  EXPECT_EQ(summary.frames, 160u);
}

TEST(PacketNormaliser, SilentPacketWithoutDataIsFedAsZeros) {
  auto n = normaliser();
  Recorder sink;
  auto silent = packet(480, 0, 10'000'000, 2, kPacketSilent);
  silent.data = std::vector<std::uint8_t>{};
  ASSERT_TRUE(normaliser_push(n, silent, 1, false, 0, sink));
  EXPECT_EQ(flush_normaliser(n, EndRequest::none, 0, false, 1, sink).frames, 160u);
  for (const auto& batch : sink.all<AudioBatch>()) {
    for (auto s : batch.samples) EXPECT_EQ(s, 0);
  }
}

TEST(PacketNormaliser, RefusesPacketsOfTheWrongLength) {
  auto n = normaliser();
  Recorder sink;
  auto short_packet = packet(480, 0, 10'000'000);
  short_packet.data->pop_back();
  auto pushed = normaliser_push(n, short_packet, 1, false, 0, sink);
  ASSERT_FALSE(pushed.has_value());
  EXPECT_EQ(pushed.error().text(), "wasapi_invalid_packet_bytes");
}

TEST(PacketNormaliser, ReleaseRefusalComesAfterTheAudio) {
  auto n = normaliser();
  Recorder sink;
  auto p = packet(480, 0, 10'000'000);
  p.release_status = std::unexpected(CaptureError::os("release_buffer", 0x88890004));
  auto pushed = normaliser_push(n, p, 1, false, 0, sink);
  ASSERT_FALSE(pushed.has_value());
  EXPECT_EQ(pushed.error().text(), "wasapi_release_buffer (0x88890004)");
  EXPECT_FALSE(n.continuous());
  EXPECT_EQ(flush_normaliser(n, EndRequest::none, 0, false, 1, sink).frames, 160u);
}

TEST(PacketNormaliser, TimingRingIsBounded) {
  auto n = normaliser();
  Recorder sink;
  // Packets after the boundary keep nothing, so no batch trims the ring.
  for (std::size_t i = 0; i < kTimingRingCapacity; ++i) {
    ASSERT_TRUE(normaliser_push(n, packet(480, i * 480, 10'000'000 + i * 100'000), 1, true, 0, sink));
  }
  const auto before = sink.events.size();
  auto full = normaliser_push(n, packet(480, 4096 * 480, 10'000'000 + 4096 * 100'000), 1, true, 0, sink);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().text(), "wasapi_invalid_timing_capacity");
  EXPECT_EQ(sink.events.size(), before + 1);  // its Packet event was emitted
}

TEST(PacketNormaliser, RefusedFormats) {
  EXPECT_EQ(new_normaliser({44100, 0, 2, 16, 3, SampleKind::i16}, 1, false, 0).error().text(),
            "wasapi_invalid_mix_format");
  EXPECT_EQ(new_normaliser({44100, 0, 2, 24, 8, SampleKind::f32}, 1, false, 0).error().text(),
            "wasapi_invalid_mix_format");
  EXPECT_EQ(new_normaliser({44100, 0, 2, 16, 4, SampleKind::i16}, 1, true, 2).error().text(),
            "wasapi_invalid_normalizer_format");
  EXPECT_TRUE(new_normaliser({44100, 0, 2, 16, 4, SampleKind::i16}, 1, true, 1).has_value());
}

struct RateCase {
  const char* name;
  MixFormat format;
  std::uint32_t packet_frames;
  std::uint32_t packets;
  std::uint32_t last_frames;  // a shorter last packet
};

// Output sample i was captured at first time + i / 16000 s when the packets are regular.
TEST(PacketNormaliser, BatchesCountExactlyAndTimeEverySample) {
  const RateCase cases[] = {
      {"48 kHz stereo float", {48000, 0, 2, 32, 8, SampleKind::f32}, 480, 10, 480},
      {"44.1 kHz mono 16-bit", {44100, 0, 1, 16, 2, SampleKind::i16}, 441, 10, 90},
      {"16 kHz mono 16-bit", {16000, 0, 1, 16, 2, SampleKind::i16}, 160, 7, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = normaliser(c.format);
    Recorder sink;
    const std::uint64_t t0 = 10'000'000;
    std::uint64_t position = 0;
    for (std::uint32_t i = 0; i < c.packets; ++i) {
      const std::uint32_t frames = i + 1 == c.packets ? c.last_frames : c.packet_frames;
      ASSERT_TRUE(normaliser_push(n, packet(frames, position, t0 + position * 10'000'000 / c.format.sample_rate,
                                            c.format.block_align),
                                  1, false, 0, sink));
      position += frames;
    }
    const auto summary = flush_normaliser(n, EndRequest::none, 0, false, 1, sink);
    const std::uint64_t expected = (position * 16000 + c.format.sample_rate - 1) / c.format.sample_rate;
    EXPECT_EQ(summary.frames, expected);
    EXPECT_TRUE(summary.clean);
    EXPECT_TRUE(summary.flushed);

    std::uint64_t next = 0;
    std::uint64_t frames_in = 0;
    for (const auto& batch : sink.all<AudioBatch>()) {
      EXPECT_EQ(batch.push_report.emitted_before, next);
      EXPECT_EQ(batch.samples.size(), batch.push_report.emitted_now);
      EXPECT_EQ(batch.segment_generation, 7u);
      EXPECT_TRUE(batch.continuous);
      std::uint64_t index = next;
      for (const auto& span : batch.timing_spans) {
        EXPECT_EQ(span.first_index, index);
        EXPECT_GE(span.count, 1u);
        EXPECT_TRUE(span.valid);
        EXPECT_EQ(span.start_ns, t0 * 100 + index * 62'500);
        index += span.count;
      }
      EXPECT_EQ(index, next + batch.samples.size());
      next += batch.samples.size();
      frames_in += batch.push_report.frames_in;
    }
    EXPECT_EQ(next, expected);
    EXPECT_EQ(frames_in, position);
    EXPECT_LE(n.timing_entries(), 2u);
  }
}

}  // namespace
}  // namespace zuvo::desktop::wasapi_input
