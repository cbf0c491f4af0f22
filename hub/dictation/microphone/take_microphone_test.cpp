#include "hub/dictation/microphone/take_microphone.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "hub/dictation/mic_test/mic_test_state.h"
#include "hub/dictation/take/frames/boost_memory.h"
#include "hub/dictation/take/frames/take_capture_handle.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/audio/scripted_microphones.h"
#include "os/clock/manual_clock.h"
#include "testing/audio_samples.h"

namespace zuvo::hub::dictation::microphone {
namespace {

namespace wi = desktop::wasapi_input;
namespace msg = take::msg;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kWait = 10s;
const std::string kMicId = "{0.0.1.00000000}.{desk}";
const std::string kMicName = "Desk microphone";

// Values other threads hand over, with a wait for a condition on them.
template <class T>
class Recorder {
 public:
  void push(T value) {
    {
      std::lock_guard lock(mu_);
      values_.push_back(std::move(value));
    }
    cv_.notify_all();
  }
  std::vector<T> values() const {
    std::lock_guard lock(mu_);
    return values_;
  }
  template <class Pred>
  bool wait_for(Pred pred) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kWait, [&] { return pred(values_); });
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<T> values_;
};

// Waits for a state that no one signals (a thread's start or end, the first device list).
template <class Pred>
bool eventually(Pred pred) {
  const auto until = std::chrono::steady_clock::now() + kWait;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

bool thread_running(std::string_view name) {
  const auto threads = base::named_threads();
  return std::ranges::any_of(threads, [&](const auto& t) { return t.name == name; });
}

std::vector<std::uint8_t> i16_bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out(samples.size() * 2);
  if (!out.empty()) std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

// A 48 kHz mono microphone playing `ms` of a 440 Hz tone, in 10 ms packets.
os::ScriptedMicrophone tone_mic(int ms) {
  os::ScriptedMicrophone mic;
  mic.id = kMicId;
  mic.name = kMicName;
  mic.format = os::wave_format_block(1, 48000, 1, 16, false);
  mic.pcm = i16_bytes(testing::sine_samples(440, ms, 48000, 0.3));
  return mic;
}

json warm_settings(std::string_view warmth) {
  return json{{"mode", "Custom"}, {"order", {kMicId}}, {"devices", {{kMicId, {{"warmth", warmth}}}}}};
}

class TakeMicrophone : public ::testing::Test {
 protected:
  TakeMicrophone() {
    platform::stage_log_set_developer_sink(
        [this](std::int64_t, std::string_view stage, std::string_view detail, std::optional<std::uint64_t>) {
          lines_.push(std::string(stage) + ": " + std::string(detail));
        });
    collector_ = std::thread([this] {
      while (auto m = inbox_.receiver.receive()) {
        if (std::holds_alternative<msg::CancelDictation>(*m)) return;
        if (auto* e = std::get_if<msg::MicrophoneEvent>(&*m)) events_.push(e->event);
      }
    });
  }
  ~TakeMicrophone() override {
    if (HasFailure()) {
      for (const auto& l : lines_.values()) std::cerr << "  stage line: " << l << "\n";
    }
    mic_.reset();
    EXPECT_TRUE(eventually([] { return wi::live_captures() == 0; }));
    inbox_.sender.send(msg::CancelDictation{});
    collector_.join();
    platform::stage_log_set_developer_sink({});
  }

  void install(os::ScriptedMicrophone mic) {
    mics_->add(mic);
    mics_->set_default(mic.id);
  }

  // Builds the take microphone and waits for its first device list.
  LocalMic& start() {
    LocalMicServices services{
        .microphones = mics_,
        .clock = clock_,
        .post_step = [this](take::TakeSignal s) { steps_.push(std::move(s)); },
        .read_setting = [this](std::string_view key) -> std::optional<json> {
          std::lock_guard lock(settings_mu_);
          auto it = settings_.find(std::string(key));
          if (it == settings_.end()) return std::nullopt;
          return it->second;
        },
        .spool = nullptr,
        .levels = {.take_is_live = [](TakeId) { return false; },
                   .live_listener_level = {},
                   .report_take_level = {},
                   .live_listener_meter = {},
                   .pill_show_level = {}},
        .stop_mic_test = {},
        .release_mic_test_capture = {},
        .emit_mic_test_view = [this] { ++mic_test_views_; },
    };
    mic_.emplace(inbox_.sender, std::move(services));
    EXPECT_TRUE(eventually([&] { return mic_->device_list().copy().has_value(); }));
    return *mic_;
  }

  void set(std::string key, json value) {
    std::lock_guard lock(settings_mu_);
    settings_[std::move(key)] = std::move(value);
  }

  template <class T>
  std::vector<T> events_of(TakeId take) const {
    std::vector<T> out;
    for (const auto& e : events_.values()) {
      if (auto* v = std::get_if<T>(&e); v && v->take == take) out.push_back(*v);
    }
    return out;
  }
  template <class T>
  bool wait_event(TakeId take) {
    return events_.wait_for([&](const auto& all) {
      return std::ranges::any_of(all, [&](const auto& e) {
        auto* v = std::get_if<T>(&e);
        return v && v->take == take;
      });
    });
  }
  template <class T>
  std::vector<T> steps_of(TakeId take) const {
    std::vector<T> out;
    for (const auto& s : steps_.values()) {
      if (auto* v = std::get_if<T>(&s); v && v->take_id == take) out.push_back(*v);
    }
    return out;
  }
  bool wait_sealed(TakeId take) {
    return steps_.wait_for([&](const auto& all) {
      return std::ranges::any_of(all, [&](const auto& s) {
        auto* v = std::get_if<take::TakeSealed>(&s);
        return v && v->take_id == take;
      });
    });
  }
  bool wait_line(std::string_view line) {
    return lines_.wait_for([&](const auto& all) { return std::ranges::find(all, line) != all.end(); });
  }
  bool has_line(std::string_view line) const {
    const auto all = lines_.values();
    return std::ranges::find(all, line) != all.end();
  }
  std::optional<std::string> line_starting(std::string_view prefix) const {
    for (const auto& l : lines_.values()) {
      if (l.starts_with(prefix)) return l;
    }
    return std::nullopt;
  }
  // Waits until the take's audio buffer holds `samples` samples.
  bool wait_audio(TakeId take, std::size_t samples) {
    if (!steps_.wait_for([&](const auto& all) {
          return std::ranges::any_of(all, [&](const auto& s) {
            auto* v = std::get_if<take::TakeStart>(&s);
            return v && v->take_id == take;
          });
        })) {
      return false;
    }
    auto audio = steps_of<take::TakeStart>(take).at(0).capture;
    auto handle = std::static_pointer_cast<take::CaptureHandle>(audio);
    const bool ok = eventually([&] { return handle->audio->capture()->byte_length() >= samples * 2; });
    if (!ok) ADD_FAILURE() << "audio: " << handle->audio->capture()->byte_length() / 2 << " samples";
    return ok;
  }

  // A take from open to its seal: opens, waits for `samples` of audio, lets go, waits the tail.
  void record_take(TakeId take, std::size_t samples) {
    ASSERT_TRUE(mic_->open_for_take(take).has_value());
    ASSERT_TRUE(wait_audio(take, samples - 500));  // the resampler keeps the last few until the flush
    ASSERT_TRUE(mic_->release_key(take));
    clock_->advance(1s);
    ASSERT_TRUE(wait_sealed(take));
  }

  std::shared_ptr<os::ScriptedMicrophones> mics_ = std::make_shared<os::ScriptedMicrophones>();
  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  take::ControllerInbox inbox_ = take::ControllerInbox::create();
  Recorder<msg::MicrophoneEventKind> events_;
  Recorder<take::TakeSignal> steps_;
  Recorder<std::string> lines_;
  std::mutex settings_mu_;
  std::map<std::string, json> settings_{{"trailingCaptureMs", 250}};
  std::atomic<int> mic_test_views_{0};
  std::optional<LocalMic> mic_;
  std::thread collector_;
};

TEST_F(TakeMicrophone, ATakeRecordsSixteenKilohertzAndSealsAfterTheReleaseTail) {
  install(tone_mic(1000));
  auto& mic = start();
  ASSERT_TRUE(mic.open_for_take(1).has_value());
  EXPECT_TRUE(has_line("local-mic take: take=g1 microphone: Windows' default input: Desk microphone (all channels)"));
  ASSERT_TRUE(wait_event<msg::MicrophoneReady>(1));
  ASSERT_TRUE(wait_event<msg::SpeechHeard>(1));
  ASSERT_TRUE(wait_audio(1, 15500));  // the resampler keeps the last few until the flush

  ASSERT_TRUE(mic.release_key(1));
  EXPECT_TRUE(mic.release_key(1));  // a second release changes nothing
  EXPECT_FALSE(mic.release_key(2));
  EXPECT_EQ(steps_of<take::TakeKeyUp>(1).size(), 1u);
  EXPECT_EQ(steps_of<take::TakeKeyUp>(1).at(0).key_up_at, clock_->monotonic_now());
  const auto tail_line = line_starting("local-mic take: take=g1 release tail");
  ASSERT_TRUE(tail_line);
  EXPECT_TRUE(tail_line->starts_with("local-mic take: take=g1 release tail 250 ms (configured 250, window ")) << *tail_line;
  EXPECT_TRUE(eventually([] { return thread_running("zuvo-dictation-release-tail"); }));
  EXPECT_TRUE(steps_of<take::TakeSealed>(1).empty());  // the tail waits for the clock

  clock_->advance(250ms);
  ASSERT_TRUE(wait_sealed(1));
  EXPECT_TRUE(steps_of<take::TakeSealed>(1).at(0).complete);
  ASSERT_TRUE(wait_event<msg::AudioSealed>(1));
  const auto sealed = events_of<msg::AudioSealed>(1).at(0);
  EXPECT_EQ(sealed.samples, 16000u);
  EXPECT_TRUE(sealed.complete);
  EXPECT_GT(sealed.peak, 9000u);
  EXPECT_TRUE(has_line("local-mic take: take=g1 source: 100 packets, 0 gaps, flushed=true, clock-proof=true"));
  EXPECT_TRUE(line_starting("local-mic take: take=g1 boost: +"));
  ASSERT_EQ(steps_of<take::TakeStart>(1).size(), 1u);
  EXPECT_EQ(steps_.values().front().index(), 0u);  // the start came first

  // Warmth 0: the take's end closes the capture.
  auto capture = mic.open_capture_handle();
  mic.end_take(1);
  EXPECT_FALSE(mic.open_take());
  EXPECT_FALSE(mic.warm_number());
  EXPECT_TRUE(wi::wait_capture(capture, kWait, true));
  EXPECT_EQ(wi::capture_state(capture)->kind, wi::CaptureStateKind::Ended);
}

TEST_F(TakeMicrophone, ADiscontinuityIsCountedAsAGapAndTheSealIsIncomplete) {
  auto tone = tone_mic(500);
  tone.discontinuity_packets = {0, 20};  // the first packet's flag is no gap
  install(tone);
  start();
  record_take(1, 8000);
  EXPECT_FALSE(steps_of<take::TakeSealed>(1).at(0).complete);
  EXPECT_TRUE(has_line("local-mic take: take=g1 source: 50 packets, 1 gaps, flushed=true, clock-proof=false"));
  ASSERT_TRUE(wait_event<msg::AudioSealed>(1));
  EXPECT_FALSE(events_of<msg::AudioSealed>(1).at(0).complete);
  EXPECT_EQ(events_of<msg::AudioSealed>(1).at(0).samples, 8000u);
}

TEST_F(TakeMicrophone, ADeviceLostMidTakeFailsSealsAndIsNotKeptWarm) {
  auto tone = tone_mic(1000);
  tone.lost_after_packets = 4;
  install(tone);
  set("microphones", warm_settings("Selected"));
  auto& mic = start();
  ASSERT_TRUE(mic.open_for_take(1).has_value());
  ASSERT_TRUE(wait_event<msg::MicrophoneFault>(1));
  EXPECT_EQ(events_of<msg::MicrophoneFault>(1).at(0).reason, "wasapi_get_next_packet_size (0x88890004)");
  ASSERT_TRUE(wait_event<msg::AudioSealed>(1));
  const auto sealed = events_of<msg::AudioSealed>(1).at(0);
  EXPECT_EQ(sealed.samples, 640u);  // the four packets read before the loss
  ASSERT_TRUE(wait_sealed(1));
  // The seal's flag speaks of gaps and the flush only; the loss itself is the failure event.
  EXPECT_EQ(steps_of<take::TakeSealed>(1).at(0).complete, sealed.complete);
  EXPECT_TRUE(has_line("local-mic take: take=g1 source: 4 packets, 0 gaps, flushed=true, clock-proof=false"));

  auto capture = mic.open_capture_handle();
  ASSERT_TRUE(wi::wait_capture(capture, kWait, true));
  EXPECT_TRUE(mic.release_key(1));  // the segment is gone: the abort is refused and the capture closed
  mic.end_take(1);
  EXPECT_FALSE(mic.warm_number());  // a capture that no longer runs is never kept warm
}

TEST_F(TakeMicrophone, SilentAndEmptyInputsNeverDeliverFirstAudio) {
  struct Case {
    const char* name;
    os::ScriptedMicrophone mic;
  };
  auto silent = os::silent_scripted_microphone(kMicId, kMicName, 300);
  for (std::size_t i = 0; i < 30; ++i) silent.silent_packets.insert(i);
  auto empty = tone_mic(0);
  Case cases[] = {{"packets flagged silent", silent}, {"no audio at all", empty}};
  TakeId take = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++take;
    install(c.mic);
    if (!mic_) start();
    ASSERT_TRUE(mic_->open_for_take(take).has_value());
    ASSERT_TRUE(mic_->release_key(take));
    clock_->advance(1s);
    ASSERT_TRUE(wait_event<msg::AudioSealed>(take));
    EXPECT_TRUE(events_of<msg::MicrophoneReady>(take).empty());
    EXPECT_EQ(events_of<msg::AudioSealed>(take).at(0).peak, 0u);
    EXPECT_TRUE(has_line(fmt::format(
        "local-mic take: take=g{} boost: +0.0 dB, speech not measured, no sound from the microphone", take)));
    EXPECT_EQ(take::last_silent_take(), take);
    mic_->end_take(take);
  }
}

TEST_F(TakeMicrophone, AWarmMicrophoneIsReusedByTheNextTake) {
  install(tone_mic(300));
  set("microphones", warm_settings("Selected"));
  auto& mic = start();
  record_take(1, 4800);
  auto first = mic.open_capture_handle();
  mic.end_take(1);
  EXPECT_EQ(mic.warm_number(), 1u);
  EXPECT_EQ(mic.warm_capture_handle(), first);
  EXPECT_TRUE(eventually([] { return thread_running("zuvo-dictation-mic-warm"); }));

  ASSERT_TRUE(mic.open_for_take(2).has_value());
  EXPECT_TRUE(has_line("local-mic take: take=g2 microphone: Windows' default input: Desk microphone (all channels) (warm)"));
  EXPECT_EQ(mic.open_capture_handle(), first);
  EXPECT_FALSE(mic.warm_number());
  EXPECT_EQ(steps_of<take::TakeStart>(2).size(), 1u);
  // The old warm watch sees another number in the slot and stops.
  EXPECT_TRUE(mic.release_key(2));
  clock_->advance(2s);
  ASSERT_TRUE(wait_sealed(2));
  EXPECT_TRUE(eventually([] { return !thread_running("zuvo-dictation-mic-warm"); }));
  EXPECT_EQ(wi::capture_state(first)->kind, wi::CaptureStateKind::Running);
  EXPECT_TRUE(mic.close_take(2));
  EXPECT_EQ(steps_of<take::TakeSealed>(2).size(), 2u);  // the segment's seal, then the close's
  EXPECT_TRUE(wi::wait_capture(first, kWait, true));
}

TEST_F(TakeMicrophone, AWarmMicrophoneClosesWhenItsTimeRunsOut) {
  install(tone_mic(100));
  set("microphones", warm_settings("Seconds30"));
  auto& mic = start();
  record_take(1, 1600);
  auto capture = mic.open_capture_handle();
  ASSERT_TRUE(eventually([] { return !thread_running("zuvo-dictation-mic-watch"); }));
  mic.end_take(1);
  ASSERT_EQ(mic.warm_number(), 1u);
  clock_->advance(29s);
  clock_->await_waiters(2);  // the warm watch and the device list wait again
  EXPECT_EQ(mic.warm_number(), 1u);
  clock_->advance(1s);
  ASSERT_TRUE(wait_line("local-mic take: warm microphone closed"));
  EXPECT_FALSE(mic.warm_number());
  EXPECT_TRUE(wi::wait_capture(capture, kWait, true));
}

TEST_F(TakeMicrophone, SuspendClosesTheWarmMicrophoneAndKeepsTakesFromWarming) {
  install(tone_mic(100));
  set("microphones", warm_settings("Selected"));
  auto& mic = start();
  record_take(1, 1600);
  mic.end_take(1);
  ASSERT_EQ(mic.warm_number(), 1u);
  mic.set_suspended(true);
  EXPECT_FALSE(mic.warm_number());
  EXPECT_TRUE(has_line("local-mic take: warm microphone closed (lock or sleep)"));

  ASSERT_TRUE(mic.open_for_take(2).has_value());
  EXPECT_TRUE(has_line("local-mic take: take=g2 microphone: Windows' default input: Desk microphone (all channels)"));
  ASSERT_TRUE(mic.release_key(2));
  clock_->advance(1s);
  ASSERT_TRUE(wait_sealed(2));
  mic.end_take(2);
  EXPECT_FALSE(mic.warm_number());  // warmth 3, but locked
}

TEST_F(TakeMicrophone, OpeningAgainReplacesTheOpenMicrophone) {
  install(tone_mic(100));
  auto& mic = start();
  ASSERT_TRUE(mic.open_for_take(1).has_value());
  auto first = mic.open_capture_handle();
  ASSERT_TRUE(mic.open_for_take(2).has_value());
  EXPECT_EQ(mic.open_take(), 2u);
  EXPECT_NE(mic.open_capture_handle(), first);
  EXPECT_TRUE(wi::wait_capture(first, kWait, true));
  ASSERT_TRUE(wait_sealed(1));  // the replaced take still gets its seal
  EXPECT_FALSE(mic.release_key(1));
  EXPECT_FALSE(mic.close_take(1));
  EXPECT_TRUE(mic.close_take(2));
  EXPECT_FALSE(mic.close_take(2));
}

TEST_F(TakeMicrophone, ACaptureThatCannotOpenReportsItsFailure) {
  install(tone_mic(100));
  mics_->fail(os::AudioCall::activate, os::audio_code::kFail);
  auto& mic = start();
  ASSERT_TRUE(mic.open_for_take(1).has_value());  // the device is opened on the capture's thread
  ASSERT_TRUE(wait_event<msg::MicrophoneFault>(1));
  EXPECT_EQ(events_of<msg::MicrophoneFault>(1).at(0).reason, "wasapi_activate_client (0x80004005)");
  ASSERT_TRUE(wait_sealed(1));
  EXPECT_FALSE(steps_of<take::TakeSealed>(1).at(0).complete);

  // Nothing is open for other takes.
  EXPECT_FALSE(mic.release_key(9));
  mic.end_take(9);
  EXPECT_EQ(mic.open_take(), 1u);
}

TEST_F(TakeMicrophone, ATakeStopsARunningMicrophoneTest) {
  install(tone_mic(100));
  lock_microphone_test()->start_test("Desk");
  auto& mic = start();
  ASSERT_TRUE(mic.open_for_take(1).has_value());
  EXPECT_FALSE(lock_microphone_test()->recording());
  EXPECT_EQ(lock_microphone_test()->status(), kMicTestStopped);
  EXPECT_EQ(mic_test_views_.load(), 1);
  ASSERT_TRUE(mic.open_for_take(2).has_value());
  EXPECT_EQ(mic_test_views_.load(), 1);  // nothing was running the second time
}

TEST_F(TakeMicrophone, ThreadsCarryTheirNames) {
  auto silent = os::silent_scripted_microphone(kMicId, kMicName, 100);
  for (std::size_t i = 0; i < 10; ++i) silent.silent_packets.insert(i);
  install(silent);
  auto& mic = start();
  EXPECT_TRUE(eventually([] { return thread_running("zuvo-dictation-devices"); }));
  ASSERT_TRUE(mic.open_for_take(1).has_value());
  EXPECT_TRUE(eventually([] { return thread_running("zuvo-dictation-mic-watch"); }));  // no first audio comes
  mic.close_take(1);
  mic_.reset();
  EXPECT_FALSE(thread_running("zuvo-dictation-devices"));
  EXPECT_FALSE(thread_running("zuvo-dictation-mic-watch"));
}

TEST(TakeMicrophoneSettings, TrailingCaptureMsIsCappedAndCheckedForType) {
  const std::pair<std::optional<json>, std::uint32_t> cases[] = {
      {std::nullopt, 250}, {json(0), 0},        {json(120), 120},     {json(5000), 1000},
      {json(-5), 250},     {json(12.5), 250},   {json("300"), 250},   {json(nullptr), 250},
  };
  for (const auto& [value, tail] : cases) {
    EXPECT_EQ(configured_tail_ms(value), tail) << (value ? value->dump() : "absent");
  }
}

class StartWatch : public ::testing::Test {
 protected:
  std::vector<std::string> run(std::vector<bool> sent, std::chrono::milliseconds advance, bool close) {
    auto [sender, values] = take::clock_channel<bool>();
    for (bool v : sent) sender.send(v);
    std::optional<take::ClockSender<bool>> held(std::move(sender));
    if (close) held.reset();
    std::thread watch([&, values = std::move(values)]() mutable { mic_start_watch(clock, inbox.sender, 5, values); });
    if (advance.count() > 0) {
      clock.await_waiters(1);
      clock.advance(advance - 1ms);
      clock.await_waiters(1);  // not yet
      clock.advance(1ms);
    }
    watch.join();
    { auto gone = std::move(inbox.sender); }
    std::vector<std::string> out;
    while (auto m = inbox.receiver.receive()) {
      out.push_back(std::get<msg::MicrophoneFault>(std::get<msg::MicrophoneEvent>(*m).event).reason);
    }
    return out;
  }
  os::ManualClock clock;
  take::ControllerInbox inbox = take::ControllerInbox::create();
};

TEST_F(StartWatch, NoSetUpWithinTenSeconds) {
  EXPECT_EQ(run({}, 10s, false), std::vector<std::string>{"startup_timeout_setup"});
}

TEST_F(StartWatch, SetUpButNoFirstAudioWithinThreeAndAHalfSeconds) {
  EXPECT_EQ(run({false}, 3500ms, false), std::vector<std::string>{"startup_timeout_first_audio"});
}

TEST_F(StartWatch, FirstAudioOrAClosedChannelEndsItQuietly) {
  EXPECT_TRUE(run({false, true}, 0ms, false).empty());
  EXPECT_TRUE(run({false}, 0ms, true).empty());
}

}  // namespace
}  // namespace zuvo::hub::dictation::microphone
