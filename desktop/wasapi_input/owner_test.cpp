#include "desktop/wasapi_input/owner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/named_thread.h"
#include "os/audio/scripted_microphones.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::wasapi_input {
namespace {

using namespace std::chrono_literals;
using os::AudioCall;
using os::ScriptedMicrophone;

constexpr auto kWait = 10s;
const std::string kMicId = "{0.0.1.00000000}.{desk}";

// Records every event a capture delivers; a hook runs inside the callback first.
class EventLog {
 public:
  using Hook = std::function<void(const CaptureEvent&)>;

  ConsumerCallback callback(Hook hook = {}) {
    return [state = state_, hook = std::move(hook)](CaptureEvent event) {
      if (hook) hook(event);
      {
        std::lock_guard lock(state->mu);
        state->events.push_back(std::move(event));
      }
      state->cv.notify_all();
    };
  }

  std::vector<CaptureEvent> events() const {
    std::lock_guard lock(state_->mu);
    return state_->events;
  }

  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& e : events()) {
      if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
    }
    return out;
  }

  template <class T>
  std::size_t count() const {
    return all<T>().size();
  }

  // Waits until `count` events of type T arrived.
  template <class T>
  bool wait_for(std::size_t count = 1) const {
    std::unique_lock lock(state_->mu);
    return state_->cv.wait_for(lock, kWait, [&] {
      return static_cast<std::size_t>(std::count_if(state_->events.begin(), state_->events.end(),
                                                    [](const CaptureEvent& e) {
                                                      return std::holds_alternative<T>(e);
                                                    })) >= count;
    });
  }

  // The variant indices in delivery order, without Packet and AudioBatch.
  std::vector<std::size_t> milestones() const {
    std::vector<std::size_t> out;
    for (const auto& e : events()) {
      if (!std::holds_alternative<Packet>(e) && !std::holds_alternative<AudioBatch>(e)) {
        out.push_back(e.index());
      }
    }
    return out;
  }

 private:
  struct State {
    mutable std::mutex mu;
    std::condition_variable cv;
    std::vector<CaptureEvent> events;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

constexpr std::size_t kStarted = 0, kFinished = 3, kNotice = 4, kFailed = 5, kEnded = 6;

std::vector<std::uint8_t> i16_bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

// `frames` of a stereo 440 Hz tone as 32-bit float at 48 kHz.
ScriptedMicrophone float_stereo_mic(std::size_t frames) {
  std::vector<float> pcm(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = pcm[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440.0 * i / 48000));
  }
  ScriptedMicrophone mic;
  mic.id = kMicId;
  mic.name = "Desk microphone";
  mic.format = os::wave_format_block(3, 48000, 2, 32, true, 32, 3);
  mic.pcm.resize(pcm.size() * 4);
  std::memcpy(mic.pcm.data(), pcm.data(), mic.pcm.size());
  return mic;
}

ScriptedMicrophone mono48k_mic(int ms) {
  ScriptedMicrophone mic;
  mic.id = kMicId;
  mic.name = "Desk microphone";
  mic.format = os::wave_format_block(1, 48000, 1, 16, false);
  mic.pcm = i16_bytes(testing::sine_samples(440, ms, 48000));
  return mic;
}

class CaptureOwner : public ::testing::Test {
 protected:
  void install(ScriptedMicrophone mic) {
    mics_->add(mic);
    mics_->set_default(mic.id);
  }

  CapturePtr open(std::uint64_t key = 42, EventLog::Hook hook = {}, CaptureSelection selection = {}) {
    auto capture = open_capture(selection, key, log_.callback(std::move(hook)), wasapi_client_factory(mics_));
    EXPECT_TRUE(capture.has_value()) << capture.error().text();
    return capture ? *capture : nullptr;
  }

  // Opens, prepares, begins segment `generation` and starts, the usual order of a caller.
  std::pair<CapturePtr, CaptureSegment> open_recording(std::uint64_t generation = 1,
                                                       EventLog::Hook hook = {}) {
    auto capture = open(42, std::move(hook));
    auto prepared = prepare_capture(capture, kWait);
    EXPECT_TRUE(prepared.has_value()) << prepared.error().text();
    auto segment = begin_segment(capture, generation);
    EXPECT_TRUE(segment.has_value()) << segment.error().text();
    EXPECT_TRUE(start_capture(capture));
    return {capture, *segment};
  }

  std::uint64_t batch_samples() const {
    std::uint64_t total = 0;
    std::uint64_t next = 0;
    for (const auto& batch : log_.all<AudioBatch>()) {
      EXPECT_EQ(batch.push_report.emitted_before, next);
      next += batch.samples.size();
      total += batch.samples.size();
    }
    return total;
  }

  std::shared_ptr<os::ScriptedMicrophones> mics_ = std::make_shared<os::ScriptedMicrophones>();
  EventLog log_;
};

struct RateCase {
  const char* name;
  std::function<ScriptedMicrophone()> mic;
  std::uint32_t rate;
  std::uint32_t packets;
  std::uint64_t samples;
};

TEST_F(CaptureOwner, SegmentDeliversExactSixteenKilohertzAudio) {
  testing::TempDir dir;
  const RateCase cases[] = {
      {"48 kHz stereo float, 100 ms", [] { return float_stereo_mic(4800); }, 48000, 10, 1600},
      {"48 kHz stereo float, 4801 frames", [] { return float_stereo_mic(4801); }, 48000, 11, 1601},
      {"44.1 kHz WAV, 4500 frames",
       [&] {
         const auto wav = dir.path() / "take.wav";
         auto samples = testing::sine_samples(300, 103, 44100);
         samples.resize(4500);
         EXPECT_TRUE(testing::write_wav_file(wav, {44100, 1, samples}));
         auto mic = os::scripted_microphone_from_wav(wav, kMicId, "Desk microphone");
         EXPECT_TRUE(mic.has_value());
         return *mic;
       },
       44100, 11, 1633},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = EventLog();
    install(c.mic());
    auto [capture, segment] = open_recording(1);
    ASSERT_TRUE(log_.wait_for<Packet>(c.packets));

    // A boundary at the end of the audio delivered so far ends the segment at once.
    const auto last = log_.all<Packet>().back();
    const std::uint64_t end =
        last.start_ns + (std::uint64_t{last.frames} * 1'000'000'000 + c.rate - 1) / c.rate;
    ASSERT_TRUE(end_segment(segment, SegmentEnd::boundary, end));
    auto summary = wait_segment_result(segment, kWait);
    ASSERT_TRUE(summary.has_value()) << summary.error().text();

    EXPECT_EQ(summary->frames, c.samples);
    EXPECT_EQ(batch_samples(), c.samples);
    EXPECT_TRUE(summary->clean);
    EXPECT_TRUE(summary->boundary_reached_clean);
    EXPECT_EQ(summary->start_ns, log_.all<Packet>().front().start_ns);
    EXPECT_EQ(summary->end_ns, end);
    EXPECT_EQ(summary->capture_key, 42u);
    EXPECT_EQ(summary->generation, 1u);
    for (const auto& batch : log_.all<AudioBatch>()) {
      EXPECT_EQ(batch.capture_key, 42u);
      EXPECT_TRUE(batch.continuous);
      for (const auto& span : batch.timing_spans) EXPECT_TRUE(span.valid);
    }

    ASSERT_TRUE(close_capture_and_wait(capture, kWait));
    EXPECT_EQ(log_.milestones(), (std::vector<std::size_t>{kStarted, kFinished, kEnded}));
    const auto started = log_.all<CaptureStarted>().at(0);
    EXPECT_EQ(started.prepared.endpoint_id, kMicId);
    EXPECT_EQ(started.capture_key, 42u);
    EXPECT_EQ(capture_state(capture)->kind, CaptureStateKind::Ended);
  }
}

TEST_F(CaptureOwner, BoundaryMetByALaterPacket) {
  install(mono48k_mic(100));
  std::optional<CaptureSegment> segment;
  std::once_flag once;
  // On the first packet, ask for a stop 25 ms after it began: 5 ms into the third packet.
  auto capture = open(42, [&](const CaptureEvent& e) {
    if (auto* p = std::get_if<Packet>(&e); p && p->has_segment) {
      std::call_once(once, [&] {
        EXPECT_TRUE(end_segment(*segment, SegmentEnd::boundary, p->start_ns + 25'000'000));
      });
    }
  });
  segment = *begin_segment(capture, 1);
  ASSERT_TRUE(start_capture(capture));
  auto summary = wait_segment_result(*segment, kWait);
  ASSERT_TRUE(summary.has_value()) << summary.error().text();
  EXPECT_TRUE(summary->boundary_reached_clean);
  EXPECT_EQ(summary->frames, 400u);  // 1200 frames at 48 kHz
  ASSERT_TRUE(log_.wait_for<Packet>(10));
  const auto packets = log_.all<Packet>();
  EXPECT_EQ(packets[2].kept_frames, 240u);
  for (std::size_t i = 3; i < packets.size(); ++i) EXPECT_FALSE(packets[i].has_segment);
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
}

TEST_F(CaptureOwner, PacketsWithoutASegmentOnlyTellTheirTime) {
  install(mono48k_mic(100));
  auto capture = open();
  ASSERT_TRUE(start_capture(capture));
  ASSERT_TRUE(wait_capture(capture, kWait, false));
  ASSERT_TRUE(log_.wait_for<Packet>(10));
  for (const auto& p : log_.all<Packet>()) {
    EXPECT_FALSE(p.has_segment);
    EXPECT_EQ(p.kept_frames, 0u);
    EXPECT_TRUE(p.time_valid);
    EXPECT_EQ(p.start_ns, p.counter_position * 100);
  }
  EXPECT_EQ(log_.count<AudioBatch>(), 0u);

  // A device change that leaves this microphone alone is only a notice.
  mics_->notify({os::EndpointNoticeKind::default_changed, os::platform_text("other"), 0});
  ASSERT_TRUE(log_.wait_for<EndpointNotice>());
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
  EXPECT_EQ(log_.milestones(), (std::vector<std::size_t>{kStarted, kNotice, kEnded}));
}

TEST_F(CaptureOwner, DiscontinuityTakesTheCleanFlagsAway) {
  auto mic = mono48k_mic(100);
  mic.discontinuity_packets = {3};
  install(mic);
  auto [capture, segment] = open_recording(1);
  ASSERT_TRUE(log_.wait_for<Packet>(10));
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
  auto summary = wait_segment_result(segment, kWait);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->frames, 1600u);
  EXPECT_TRUE(summary->flushed);
  EXPECT_FALSE(summary->clean);
  EXPECT_FALSE(summary->start_known);
  const auto batches = log_.all<AudioBatch>();
  ASSERT_FALSE(batches.empty());
  EXPECT_FALSE(batches.back().continuous);
  EXPECT_TRUE(batches.back().discontinuity_seen);
}

TEST_F(CaptureOwner, DeviceLostMidSegmentFailsThenEnds) {
  auto mic = mono48k_mic(100);
  mic.lost_after_packets = 4;
  install(mic);
  auto [capture, segment] = open_recording(1);
  ASSERT_TRUE(log_.wait_for<CaptureEnded>());
  EXPECT_EQ(log_.milestones(), (std::vector<std::size_t>{kStarted, kFailed, kFinished, kEnded}));
  EXPECT_EQ(log_.all<CaptureFailed>().at(0).error.text(), "wasapi_get_next_packet_size (0x88890004)");

  auto summary = wait_segment_result(segment, kWait);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->frames, 640u);  // the four packets read before the loss
  EXPECT_FALSE(summary->clean);
  EXPECT_EQ(batch_samples(), 640u);

  ASSERT_TRUE(wait_capture(capture, kWait, true));
  EXPECT_EQ(capture_state(capture)->kind, CaptureStateKind::Ended);
  EXPECT_EQ(begin_segment(capture, 2).error(), CaptureError::closed());
  EXPECT_EQ(start_capture(capture).error(), CaptureError::closed());
}

TEST_F(CaptureOwner, ShutdownFinishesTheOpenSegment) {
  install(mono48k_mic(100));
  auto [capture, segment] = open_recording(1);
  ASSERT_TRUE(log_.wait_for<Packet>(10));
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
  auto summary = wait_segment_result(segment, kWait);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->frames, 1600u);
  EXPECT_TRUE(summary->clean);
  EXPECT_FALSE(summary->boundary_requested);
  EXPECT_FALSE(summary->boundary_reached);
  EXPECT_EQ(log_.milestones(), (std::vector<std::size_t>{kStarted, kFinished, kEnded}));
  EXPECT_EQ(mics_->listener_count(), 0u);
}

TEST_F(CaptureOwner, CloseBeforeStartStillEndsAndSumsUpTheSegment) {
  auto capture = open();
  auto segment = begin_segment(capture, 3);
  ASSERT_TRUE(segment.has_value());
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
  auto summary = wait_segment_result(*segment, kWait);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->frames, 0u);
  EXPECT_EQ(summary->generation, 3u);
  EXPECT_FALSE(summary->clean);
  EXPECT_EQ(log_.milestones(), (std::vector<std::size_t>{kFinished, kEnded}));
  EXPECT_EQ(prepare_capture(capture, kWait).error(), CaptureError::closed());
}

TEST_F(CaptureOwner, PrepareFailureAnswersTheRequesterAndEndsTheCapture) {
  install(mono48k_mic(100));
  mics_->fail(AudioCall::activate, 0x80070005);
  auto capture = open();
  auto prepared = prepare_capture(capture, kWait);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(capture_error_text(prepared.error()), "wasapi_activate_client (0x80070005)");
  ASSERT_TRUE(log_.wait_for<CaptureEnded>());
  EXPECT_EQ(log_.milestones(), (std::vector<std::size_t>{kFailed, kEnded}));
  EXPECT_EQ(log_.all<CaptureFailed>().at(0).error, prepared.error());
}

TEST_F(CaptureOwner, SecondPrepareAnswersTheKeptCopy) {
  install(mono48k_mic(100));
  int made = 0;
  auto capture = open_capture({}, 42, log_.callback(),
                              [&, factory = wasapi_client_factory(mics_)](std::shared_ptr<CaptureControl> c) mutable {
                                ++made;
                                return factory(std::move(c));
                              });
  ASSERT_TRUE(capture.has_value());
  auto first = prepare_capture(*capture, kWait);
  auto second = prepare_capture(*capture, kWait);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(first->mix_format, (MixFormat{48000, 0, 1, 16, 2, SampleKind::i16}));
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(close_capture_and_wait(*capture, kWait));
}

TEST_F(CaptureOwner, SelectionBounds) {
  struct Case {
    const char* name;
    std::uint64_t key;
    CaptureSelection selection;
    bool accepted;
  };
  const Case cases[] = {
      {"key 0", 0, {}, false},
      {"empty endpoint", 1, {std::string(), std::nullopt}, false},
      {"4097-byte endpoint", 1, {std::string(4097, 'a'), std::nullopt}, false},
      {"channel 64", 1, {std::nullopt, 64}, false},
      {"4096-byte endpoint", 1, {std::string(4096, 'a'), std::nullopt}, true},
      {"channel 63", 1, {std::nullopt, 63}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool factory_dropped = false;
    struct DropMark {
      bool* flag;
      ~DropMark() { if (flag) *flag = true; }
    };
    auto mark = std::make_shared<DropMark>(&factory_dropped);
    auto capture = open_capture(c.selection, c.key, log_.callback(),
                                [mark](std::shared_ptr<CaptureControl>) -> CaptureResult<std::unique_ptr<CaptureSystem>> {
                                  return std::unexpected(CaptureError::closed());
                                });
    mark.reset();
    EXPECT_EQ(capture.has_value(), c.accepted);
    if (capture) {
      ASSERT_TRUE(close_capture_and_wait(*capture, kWait));
    } else {
      EXPECT_EQ(capture.error().text(), "wasapi_invalid_selection");
    }
    EXPECT_TRUE(factory_dropped);
  }
}

TEST_F(CaptureOwner, AtMostThirtyTwoCaptures) {
  std::vector<CapturePtr> captures;
  while (live_captures() < kMaxCaptures) captures.push_back(open());
  auto refused = open_capture({}, 1, log_.callback(), wasapi_client_factory(mics_));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "wasapi_busy");

  ASSERT_TRUE(close_capture_and_wait(captures.back(), kWait));
  captures.pop_back();
  auto again = open_capture({}, 1, log_.callback(), wasapi_client_factory(mics_));
  ASSERT_TRUE(again.has_value()) << again.error().text();
  captures.push_back(*again);
  for (const auto& c : captures) close_capture(c);
  for (const auto& c : captures) EXPECT_TRUE(wait_capture(c, kWait, true));
}

TEST_F(CaptureOwner, SegmentGenerationsAndStopBoundaries) {
  auto capture = open();
  auto five = begin_segment(capture, 5);
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(begin_segment(capture, 6).error(), CaptureError::busy());
  ASSERT_TRUE(end_segment(*five, SegmentEnd::boundary, 1'000'000));
  ASSERT_TRUE(end_segment(*five, SegmentEnd::boundary, 1'000'000));
  EXPECT_EQ(end_segment(*five, SegmentEnd::boundary, 2'000'000).error().text(),
            "wasapi_invalid_stop_boundary");
  auto summary = abort_segment_and_wait(*five, kWait);
  ASSERT_TRUE(summary.has_value()) << summary.error().text();
  EXPECT_FALSE(summary->boundary_requested);
  EXPECT_FALSE(summary->boundary_reached);
  EXPECT_EQ(end_segment(*five, SegmentEnd::boundary, 2'000'000), CaptureStatus{});  // already finished

  EXPECT_EQ(begin_segment(capture, 5).error().text(), "wasapi_invalid_segment_generation");
  EXPECT_EQ(begin_segment(capture, 0).error().text(), "wasapi_invalid_segment_generation");
  auto six = begin_segment(capture, 6);
  ASSERT_TRUE(six.has_value());
  ASSERT_TRUE(wait_segment_result(*six, 0s).error() == CaptureError::unconfirmed_timeout());
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
  EXPECT_TRUE(wait_segment_result(*six, kWait).has_value());
}

TEST_F(CaptureOwner, BoundaryAfterAnAbortIsRefused) {
  install(mono48k_mic(100));
  std::optional<CaptureSegment> segment;
  std::vector<CaptureStatus> answers;
  auto capture = open(42, [&](const CaptureEvent& e) {
    // The owner is in this callback, so the abort cannot have finished the segment yet.
    if (std::holds_alternative<CaptureStarted>(e)) {
      answers.push_back(abort_segment(*segment));
      answers.push_back(end_segment(*segment, SegmentEnd::boundary, 1));
    }
  });
  segment = *begin_segment(capture, 1);
  ASSERT_TRUE(start_capture(capture));
  auto summary = wait_segment_result(*segment, kWait);
  ASSERT_TRUE(summary.has_value());
  EXPECT_FALSE(summary->boundary_requested);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].has_value());
  ASSERT_FALSE(answers[1].has_value());
  EXPECT_EQ(answers[1].error().text(), "wasapi_invalid_stop_boundary");
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
}

TEST_F(CaptureOwner, WaitsInsideACallbackAnswerBusyAndTheQueueIsBounded) {
  install(mono48k_mic(100));
  std::optional<CaptureSegment> segment;
  CapturePtr self;
  std::vector<CaptureStatus> answers;
  std::vector<CaptureError> waits;
  std::string thread_name;
  std::once_flag once;
  auto capture = open(42, [&](const CaptureEvent& e) {
    if (!std::holds_alternative<CaptureStarted>(e)) return;
    std::call_once(once, [&] {
      thread_name = base::current_thread_name();
      waits.push_back(wait_capture(self, kWait, true).error());
      waits.push_back(wait_segment_result(*segment, kWait).error());
      waits.push_back(prepare_capture(self, kWait).error());  // queued, not waited for
      // The owner is busy here, so nothing leaves the queue.
      for (int i = 0; i < 128; ++i) answers.push_back(end_segment(*segment, SegmentEnd::boundary, ~0ull));
    });
  });
  self = capture;
  segment = *begin_segment(capture, 1);
  ASSERT_TRUE(start_capture(capture));
  ASSERT_TRUE(log_.wait_for<CaptureStarted>());
  ASSERT_TRUE(log_.wait_for<Packet>(10));
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));

  EXPECT_EQ(thread_name, "zuvo-wasapi-" + std::to_string(capture_id(*capture)));
  EXPECT_EQ(waits, (std::vector<CaptureError>(3, CaptureError::busy())));
  ASSERT_EQ(answers.size(), 128u);
  // One place was taken by the Prepare.
  EXPECT_EQ(std::count(answers.begin(), answers.end(), CaptureStatus{}), 127);
  EXPECT_EQ(answers.back().error(), CaptureError::busy());
  auto summary = wait_segment_result(*segment, kWait);
  ASSERT_TRUE(summary.has_value());
  EXPECT_TRUE(summary->boundary_requested);
  EXPECT_FALSE(summary->boundary_reached);
  EXPECT_EQ(summary->frames, 1600u);
}

TEST_F(CaptureOwner, ThreadsCarryTheCaptureIdentifier) {
  auto capture = open();
  const auto id = std::to_string(capture_id(*capture));
  // A thread enters the list of named threads once it runs; nothing signals that.
  const auto listed = [](const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& t : base::named_threads()) {
        if (t.name == name) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  EXPECT_TRUE(listed("zuvo-wasapi-" + id));
  EXPECT_TRUE(listed("zuvo-wasapi-join-" + id));
  ASSERT_TRUE(close_capture_and_wait(capture, kWait));
}

TEST_F(CaptureOwner, CallbackThatThrowsClosesTheCapture) {
  install(mono48k_mic(100));
  auto [capture, segment] = open_recording(1, [](const CaptureEvent& e) {
    if (std::holds_alternative<AudioBatch>(e)) throw std::runtime_error("consumer broke");
  });
  ASSERT_TRUE(wait_capture(capture, kWait, true));
  auto summary = wait_segment_result(segment, kWait);
  ASSERT_TRUE(summary.has_value());
  EXPECT_FALSE(summary->clean);
  EXPECT_FALSE(summary->boundary_reached_clean);
  EXPECT_EQ(capture_state(capture)->kind, CaptureStateKind::Ended);
  EXPECT_EQ(log_.milestones(), (std::vector<std::size_t>{kStarted, kFinished, kEnded}));
}

TEST_F(CaptureOwner, RefusedStopLeavesTheCaptureFailed) {
  install(mono48k_mic(100));
  auto [capture, segment] = open_recording(1);
  ASSERT_TRUE(log_.wait_for<Packet>(10));
  mics_->fail(AudioCall::stop, 0x88890004);
  close_capture(capture);
  auto waited = wait_capture(capture, kWait, true);
  ASSERT_FALSE(waited.has_value());
  EXPECT_EQ(waited.error().text(), "wasapi_stop (0x88890004)");
  EXPECT_EQ(capture_state(capture)->kind, CaptureStateKind::Failed);
  EXPECT_TRUE(wait_segment_result(segment, kWait).has_value());
  // The owner stays and still answers from what it kept.
  auto prepared = prepare_capture(capture, kWait);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().text();
  EXPECT_EQ(prepared->endpoint_id, kMicId);
  EXPECT_EQ(log_.count<CaptureEnded>(), 0u);
}

TEST_F(CaptureOwner, OwnerThatDiesLeavesWorkerPanicked) {
  auto capture = open_capture({}, 42, log_.callback(),
                              [](std::shared_ptr<CaptureControl>) -> CaptureResult<std::unique_ptr<CaptureSystem>> {
                                throw std::runtime_error("factory broke");
                              });
  ASSERT_TRUE(capture.has_value());
  EXPECT_FALSE(prepare_capture(*capture, kWait).has_value());
  auto waited = wait_capture(*capture, kWait, true);
  ASSERT_FALSE(waited.has_value());
  EXPECT_EQ(waited.error().text(), "wasapi_invalid_worker_panicked");
}

}  // namespace
}  // namespace zuvo::desktop::wasapi_input
