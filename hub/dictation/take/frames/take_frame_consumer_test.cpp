#include "hub/dictation/take/frames/take_frame_consumer.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "hub/dictation/take/frames/boost_memory.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"
#include "testing/audio_samples.h"

namespace zuvo::hub::dictation::take {
namespace {

namespace wi = desktop::wasapi_input;
using namespace std::chrono_literals;

using platform::StageLines;

constexpr TakeId kTake = 7;

wi::Packet packet(std::uint32_t flags, TakeId generation = kTake, std::uint32_t frames = 480) {
  wi::Packet p;
  p.has_segment = true;
  p.segment_generation = generation;
  p.frames = frames;
  p.kept_frames = frames;
  p.flags = flags;
  return p;
}

wi::AudioBatch batch(std::vector<std::int16_t> samples, TakeId generation = kTake) {
  wi::AudioBatch b;
  b.samples = std::move(samples);
  b.segment_generation = generation;
  return b;
}

wi::SegmentSummary summary(std::uint64_t frames, bool flushed, bool clean, TakeId generation = kTake) {
  wi::SegmentSummary s;
  s.generation = generation;
  s.frames = frames;
  s.flushed = flushed;
  s.clean = clean;
  return s;
}

std::vector<std::int16_t> tone(int ms, double amplitude = 0.5) { return testing::sine_samples(440, ms, 16000, amplitude); }

// One consumer with its channels, driven on the test thread.
class Harness {
 public:
  explicit Harness(std::string label = "Desk microphone") {
    auto [ping, pings] = clock_channel<DevicePing>();
    auto [watch, watch_values] = clock_channel<bool>();
    pings_.emplace(std::move(pings));
    watch_.emplace(std::move(watch_values));
    consumer_.emplace(TakeFrameConsumerParts{
        .take = kTake,
        .label = std::move(label),
        .controller = inbox_.sender,
        .device_ping = ping,
        .start_watch = watch,
        .boost = core::audio::gain_window_new(0),
        .audio = audio,
        .tail = tail,
        .spool = nullptr,
        .spool_entry = nullptr,
        .clock = clock,
        .mic_start = clock->monotonic_now(),
        .post_step = [this](TakeSignal s) { steps.push_back(std::move(s)); },
        .levels = {.take_is_live = [this](TakeId) { return live; },
                   .live_listener_level = {},
                   .report_take_level = [this](TakeId, double db, double, double) { reported_levels.push_back(db); },
                   .live_listener_meter = [this](TakeId, double level) { meters.push_back(level); },
                   .pill_show_level = [this](TakeId, double level) { meters.push_back(level); }},
    });
  }

  void operator()(wi::CaptureEvent e) { (*consumer_)(std::move(e)); }
  TakeFrameConsumer& consumer() { return *consumer_; }

  // Every microphone event sent; ends the consumer.
  std::vector<msg::MicrophoneEventKind> events() {
    consumer_.reset();
    { auto gone = std::move(inbox_.sender); }
    std::vector<msg::MicrophoneEventKind> out;
    while (auto m = inbox_.receiver.receive()) out.push_back(std::get<msg::MicrophoneEvent>(*m).event);
    return out;
  }
  // The start watch's values until its channel closed.
  std::vector<bool> watch_values() {
    std::vector<bool> out;
    while (auto v = watch_->try_receive()) out.push_back(*v);
    return out;
  }
  bool pinged() { return pings_->try_receive().has_value(); }

  std::shared_ptr<os::ManualClock> clock = std::make_shared<os::ManualClock>();
  std::shared_ptr<TakeAudioBuffer> audio = take_audio_buffer_new();
  std::shared_ptr<SharedTailTracker> tail = std::make_shared<SharedTailTracker>();
  std::vector<TakeSignal> steps;  // what the consumer posted
  std::vector<double> reported_levels, meters;
  bool live = false;

 private:
  ControllerInbox inbox_ = ControllerInbox::create();
  std::optional<ClockReceiver<DevicePing>> pings_;
  std::optional<ClockReceiver<bool>> watch_;
  std::optional<TakeFrameConsumer> consumer_;
};

template <class T>
std::vector<T> only(const std::vector<msg::MicrophoneEventKind>& events) {
  std::vector<T> out;
  for (const auto& e : events) {
    if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
  }
  return out;
}

TEST(TakeFrameConsumer, GapsAndTheFlushDecideTheSeal) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> flags;
    bool flushed;
    std::uint64_t gaps;
    bool clean_end;
  };
  const Case cases[] = {
      {"continuous and flushed", {0, 0, 0}, true, 0, true},
      {"discontinuity on the first packet is no gap", {wi::kPacketDiscontinuity, 0, 0}, true, 0, true},
      {"one gap with a flush", {0, wi::kPacketDiscontinuity, 0}, true, 1, false},
      {"two gaps", {0, wi::kPacketDiscontinuity, wi::kPacketDiscontinuity}, true, 2, false},
      {"not flushed", {0, 0}, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StageLines lines;
    Harness h;
    for (auto f : c.flags) {
      h(packet(f));
      h(batch(tone(10)));
    }
    h(packet(wi::kPacketDiscontinuity, kTake + 1));  // another take's packet
    h(packet(wi::kPacketDiscontinuity, kTake, 0));   // an empty packet
    h(wi::SegmentFinished{summary(10, c.flushed, c.clean_end)});
    EXPECT_EQ(h.consumer().packets(), c.flags.size());
    EXPECT_EQ(h.consumer().gaps(), c.gaps);

    ASSERT_EQ(h.steps.size(), 1u);
    const auto& sealed = std::get<TakeSealed>(h.steps[0]);
    EXPECT_EQ(sealed.take_id, kTake);
    EXPECT_EQ(sealed.complete, c.clean_end);
    const auto ended = only<msg::AudioSealed>(h.events());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].complete, c.clean_end);
    EXPECT_EQ(ended[0].samples, 160u * c.flags.size());  // more than the summary's 10 frames
    const std::string source = fmt::format("local-mic take: take=g7 source: {} packets, {} gaps, flushed={}, clock-proof={}",
                                           c.flags.size(), c.gaps, c.flushed, c.clean_end);
    const auto seen = lines.lines();
    EXPECT_NE(std::ranges::find(seen, source), seen.end()) << source;
  }
}

TEST(TakeFrameConsumer, FirstAudioWaitsForANonSilentPacketThenMetersStart) {
  Harness h;
  h(wi::CaptureStarted{});
  h(packet(wi::kPacketSilent));
  h(batch(tone(10)));
  EXPECT_TRUE(h.meters.empty());
  h(packet(0));
  h(batch({}));  // empty: not yet
  h(batch(tone(10)));
  EXPECT_TRUE(h.meters.empty());  // the meter starts with the next batch
  h(batch(tone(10)));
  h(batch(tone(10)));  // within 50 ms of the first emission: held back
  EXPECT_EQ(h.meters.size(), 1u);
  h.clock->advance(50ms);
  h(batch(tone(10)));
  ASSERT_EQ(h.meters.size(), 2u);
  EXPECT_NEAR(h.meters[0], 1.0, 1e-9);  // a half-scale tone times 6 is capped at 1
  EXPECT_EQ(h.watch_values(), (std::vector<bool>{false, true}));
  h(batch(tone(20)));  // the onset meter has now counted more than 40 ms of loud samples
  h(wi::CaptureEnded{});
  const auto events = h.events();
  EXPECT_EQ(only<msg::MicrophoneReady>(events).size(), 1u);
  EXPECT_EQ(only<msg::SpeechHeard>(events).size(), 1u);  // 40 ms of a loud tone
}

TEST(TakeFrameConsumer, ASilentTakeNeverDeliversFirstAudioAndIsMarkedSilent) {
  StageLines lines;
  forget_boosts();
  Harness h("Silent microphone");
  h(wi::CaptureStarted{});
  for (int i = 0; i < 20; ++i) {
    h(packet(wi::kPacketSilent));
    h(batch(std::vector<std::int16_t>(160, 0)));
  }
  h(wi::SegmentFinished{summary(3200, true, true)});
  const auto events = h.events();
  EXPECT_TRUE(only<msg::MicrophoneReady>(events).empty());
  EXPECT_TRUE(only<msg::SpeechHeard>(events).empty());
  ASSERT_EQ(only<msg::AudioSealed>(events).size(), 1u);
  EXPECT_EQ(only<msg::AudioSealed>(events)[0].peak, 0u);
  EXPECT_EQ(only<msg::AudioSealed>(events)[0].samples, 3200u);
  EXPECT_EQ(last_silent_take(), kTake);
  EXPECT_EQ(remembered_boost("Silent microphone"), 0.0f);
  EXPECT_EQ(lines.lines().at(0),
            "local-mic take: take=g7 boost: +0.0 dB, speech not measured, no sound from the microphone");
}

TEST(TakeFrameConsumer, CaptureFailurePingsTheDeviceListAndEndSealsOnce) {
  Harness h;
  h(packet(0));
  h(batch(tone(10)));
  h(wi::CaptureFailed{wi::CaptureError::os("get_next_packet_size", 0x88890004)});
  EXPECT_TRUE(h.pinged());
  h(wi::CaptureEnded{});
  h(wi::CaptureEnded{});
  ASSERT_EQ(h.steps.size(), 1u);
  EXPECT_FALSE(std::get<TakeSealed>(h.steps[0]).complete);
  const auto events = h.events();
  ASSERT_EQ(only<msg::MicrophoneFault>(events).size(), 1u);
  EXPECT_EQ(only<msg::MicrophoneFault>(events)[0].reason, "wasapi_get_next_packet_size (0x88890004)");
  const auto ended = only<msg::AudioSealed>(events);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].samples, 160u);
  EXPECT_FALSE(ended[0].complete);
  EXPECT_NEAR(ended[0].peak, 16384, 64);  // a half-scale tone, after the boost
}

TEST(TakeFrameConsumer, OtherTakesBatchesAreIgnoredAndLiveTakesReportLevels) {
  Harness h;
  h.live = true;
  h(packet(0));
  h(batch(tone(10), kTake + 1));
  EXPECT_EQ(h.audio->seconds(), 0u);
  h(batch(tone(10)));
  h(batch(tone(10)));
  ASSERT_EQ(h.reported_levels.size(), 1u);  // only after first audio
  EXPECT_NEAR(h.reported_levels[0], 20 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
  std::lock_guard lock(h.tail->mu);
  EXPECT_NEAR(h.tail->tracker.analyse(250).window_ms, 20.0, 1e-9);
}

TEST(TakeFrameConsumer, TimeLeftLabelsAndTheLimitAreSentOnce) {
  Harness h;
  h(packet(0));
  const std::vector<std::int16_t> second(16000, 0);
  for (int s = 0; s < 602; ++s) h(batch(second));
  const auto events = h.events();
  const auto notes = only<msg::TakeNote>(events);
  ASSERT_EQ(notes.size(), 31u);  // "1 minute left", then 30 s to 1 s
  EXPECT_EQ(notes.front().text, "1 minute left");
  EXPECT_EQ(notes[1].text, "30 s left");
  EXPECT_EQ(notes.back().text, "1 s left");
  EXPECT_EQ(only<msg::LongestTake>(events).size(), 1u);
}

TEST(BoostMemory, KeepsSixteenLabelsNewestLast) {
  forget_boosts();
  for (int i = 0; i < 16; ++i) remember_boost("mic " + std::to_string(i), static_cast<float>(i));
  remember_boost("mic 0", 20.0f);  // moves to the newest place
  remember_boost("mic 16", 16.0f);  // pushes out the oldest: mic 1
  EXPECT_EQ(remembered_boost("mic 0"), 20.0f);
  EXPECT_EQ(remembered_boost("mic 1"), std::nullopt);
  EXPECT_EQ(remembered_boost("mic 16"), 16.0f);
  EXPECT_EQ(remembered_boost("MIC 2"), std::nullopt);  // byte for byte
}

TEST(ReleaseTail, DecisionFollowsTheVoiceInTheWindow) {
  struct Case {
    const char* name;
    TailAnalysis analysis;
    std::uint32_t tail;
  };
  const Case cases[] = {
      {"voice to the end", {1000, 1000, 620, 20, 20, 250}, 250},
      {"almost no voice", {1000, 1000, 14, 20, 0, 250}, 0},
      {"voice stopped", {1000, 1000, 620, 20, 2, 250}, 100},
      {"voice stopped, short tail", {1000, 1000, 620, 20, 2, 60}, 60},
      {"too little audio: trust the setting", {1000, 50, 0, 20, 0, 250}, 250},
      {"voiced above the window", {1000, 1000, 1001, 20, 20, 250}, 250},
      {"not a number", {1000, std::nan(""), 500, 20, 20, 250}, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_release_tail(c.analysis), c.tail);
  }
}

TEST(ReleaseTail, TrackerSeesVoiceThenSilence) {
  ReleaseTailTracker tracker;
  for (int i = 0; i < 100; ++i) tracker.feed(tone(10, 0.3));
  EXPECT_EQ(decide_release_tail(tracker.analyse(250)), 250u);
  for (int i = 0; i < 5; ++i) tracker.feed(std::vector<std::int16_t>(160, 0));
  auto a = tracker.analyse(250);
  EXPECT_NEAR(a.window_ms, 1000, 10);
  EXPECT_NEAR(a.last_voiced_ms, 0, 1e-9);
  EXPECT_EQ(decide_release_tail(a), 100u);
  for (int i = 0; i < 100; ++i) tracker.feed(std::vector<std::int16_t>(160, 0));
  EXPECT_EQ(decide_release_tail(tracker.analyse(250)), 0u);
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
