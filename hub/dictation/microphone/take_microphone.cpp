#include "hub/dictation/microphone/take_microphone.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "hub/dictation/mic_test/mic_test_state.h"
#include "hub/dictation/take/frames/boost_memory.h"
#include "hub/dictation/take/frames/take_capture_handle.h"
#include "hub/dictation/take/links/live_takes.h"
#include "hub/dictation/take/runtime/take_runtime.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::microphone {

namespace wi = desktop::wasapi_input;
using take::ClockSender;
using take::DevicePing;

namespace {

void stage_line(std::string_view line) { platform::stage_log_write(take::kLocalMicStage, line); }

// The capture's callback locks the sink and hands the event to the consumer it holds; an event
// that finds no consumer (a warm microphone between takes) is dropped.
struct Sink {
  std::mutex mu;  // guards consumer; held while the consumer runs
  std::unique_ptr<take::TakeFrameConsumer> consumer;
};

wi::ConsumerCallback sink_callback(std::shared_ptr<Sink> sink) {
  return [sink = std::move(sink)](wi::CaptureEvent event) {
    std::lock_guard lock(sink->mu);
    if (sink->consumer) (*sink->consumer)(std::move(event));
  };
}

std::unique_ptr<take::TakeFrameConsumer> swap_consumer(Sink& sink, std::unique_ptr<take::TakeFrameConsumer> next) {
  std::lock_guard lock(sink.mu);
  std::swap(sink.consumer, next);
  return next;
}

bool running(const wi::CapturePtr& capture) {
  auto state = wi::capture_state(capture);
  return state && state->kind == wi::CaptureStateKind::Running;
}

struct OpenMic {
  wi::CaptureSelection selection;
  wi::CapturePtr capture;
  wi::CaptureSegment segment;
  std::shared_ptr<take::SharedTailTracker> tail;
  std::shared_ptr<Sink> sink;
  TakeId take = 0;
  bool released = false;
  std::uint8_t warmth = 0;
};

struct WarmMic {
  wi::CaptureSelection selection;
  wi::CapturePtr capture;
  std::shared_ptr<Sink> sink;
};

struct WarmSlot {
  std::mutex mu;  // guards mic and number
  std::optional<WarmMic> mic;
  std::uint64_t number = 0;
};

// Closing comes first whatever other holders of the capture remain; a second close is harmless.
void release_capture(const wi::CapturePtr& capture) {
  if (capture) wi::close_capture(capture);
}

struct Helper {
  base::NamedThread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

}  // namespace

std::uint32_t configured_tail_ms(const std::optional<nlohmann::json>& value) {
  if (!value) return kDefaultTailMs;
  if (value->is_number_unsigned()) return static_cast<std::uint32_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(), kMaxTailMs));
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    return n < 0 ? kDefaultTailMs : static_cast<std::uint32_t>(std::min<std::int64_t>(n, kMaxTailMs));
  }
  return kDefaultTailMs;
}

std::optional<std::chrono::milliseconds> warm_time_limit(std::uint8_t warmth) {
  switch (warmth) {
    case 1: return std::chrono::milliseconds(30'000);
    case 2: return std::chrono::milliseconds(60'000);
    case 3: return std::nullopt;
    default: return std::chrono::milliseconds(0);
  }
}

void mic_start_watch(os::Clock& clock, const take::ControllerSender& controller, TakeId take,
                     take::ClockReceiver<bool>& values, std::stop_token stop) {
  auto report = [&](std::string reason) {
    controller.send(take::msg::MicrophoneEvent{take::msg::MicrophoneFault{take, std::move(reason)}});
  };
  auto got = values.receive_until(clock, clock.monotonic_now() + kStartSetupWait, stop);
  if (std::holds_alternative<take::ChannelTimedOut>(got)) return report("startup_timeout_setup");
  while (auto* value = std::get_if<bool>(&got)) {
    if (*value) return;  // first audio
    got = values.receive_until(clock, clock.monotonic_now() + kFirstAudioWait, stop);
    if (std::holds_alternative<take::ChannelTimedOut>(got)) return report("startup_timeout_first_audio");
  }
}

struct LocalMic::State {
  State(take::ControllerSender c, LocalMicServices s) : controller(std::move(c)), services(std::move(s)) {}

  take::ControllerSender controller;
  LocalMicServices services;
  std::shared_ptr<os::Clock> clock;
  std::optional<ClockSender<DevicePing>> ping;
  std::optional<OpenMic> open;
  std::shared_ptr<WarmSlot> warm = std::make_shared<WarmSlot>();
  std::shared_ptr<MicDeviceList> devices = std::make_shared<MicDeviceList>();
  std::uint64_t warm_counter = 0;
  bool suspended = false;
  std::optional<base::NamedThread> device_thread;
  std::vector<Helper> helpers;  // the controller's thread only

  SettingsLookup settings() const {
    if (services.read_setting) return services.read_setting;
    return [](std::string_view key) { return platform::settings_read_value(key); };
  }
  void post(take::TakeSignal signal) const {
    if (services.post_step) {
      services.post_step(std::move(signal));
    } else {
      take::post_take_signal(std::move(signal));
    }
  }
  bool take_is_live(TakeId take) const {
    return services.levels.take_is_live ? services.levels.take_is_live(take)
                                        : take::live_take_registry().is_live(take);
  }
};

LocalMic::LocalMic(take::ControllerSender controller, LocalMicServices services)
    : state_(std::make_shared<State>(std::move(controller), std::move(services))) {
  auto& s = *state_;
  s.clock = s.services.clock ? s.services.clock : os::make_real_clock();
  auto [ping, pings] = take::clock_channel<DevicePing>();
  s.ping.emplace(std::move(ping));
  auto body = [devices = s.devices, microphones = s.services.microphones, clock = s.clock,
               pings = std::move(pings)](std::stop_token stop) mutable {
    for (;;) {
      if (auto inventory = wi::capture_device_inventory(microphones)) devices->replace(std::move(*inventory));
      auto got = pings.receive_until(*clock, clock->monotonic_now() + kDeviceListWait, stop);
      if (std::holds_alternative<take::ChannelClosed>(got)) return;
      while (pings.try_receive()) {
      }
    }
  };
  auto thread = base::NamedThread::spawn("zuvo-dictation-devices", std::move(body));
  if (thread) {
    s.device_thread.emplace(std::move(*thread));
  } else {
    log("could not start the device list thread: every take uses Windows' default input");
  }
}

LocalMic::~LocalMic() {
  auto& s = *state_;
  if (s.open) release_capture(s.open->capture);
  {
    std::lock_guard lock(s.warm->mu);
    if (s.warm->mic) release_capture(s.warm->mic->capture);
    s.warm->mic.reset();
  }
  s.ping.reset();  // closes the device-list thread's channel
  s.helpers.clear();  // each asks its thread to stop and joins it
  s.device_thread.reset();
}

void LocalMic::log(std::string_view line) const { stage_line(line); }

void LocalMic::ping_devices() const {
  if (state_->ping) state_->ping->send(DevicePing{});
}

bool LocalMic::spawn(std::string name, base::NamedThread::Body body) {
  auto& helpers = state_->helpers;
  std::erase_if(helpers, [](const Helper& h) { return h.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto thread = base::NamedThread::spawn(std::move(name), [body = std::move(body), done](std::stop_token stop) mutable {
    body(stop);
    done->store(true);
  });
  if (!thread) return false;
  helpers.push_back(Helper{std::move(*thread), done});
  return true;
}

std::expected<void, std::string> LocalMic::open_for_take(TakeId take) {
  auto& s = *state_;

  // 1. A running microphone test gives the microphone up.
  const bool test_stopped =
      s.services.stop_mic_test ? s.services.stop_mic_test() : (mic_test_may_be_running() && mic_test_stop_if_running());
  if (test_stopped) {
    if (s.services.release_mic_test_capture) s.services.release_mic_test_capture();
    if (s.services.emit_mic_test_view) s.services.emit_mic_test_view();
  }

  // 2. A microphone still open for an earlier take is closed.
  if (s.open) {
    release_capture(s.open->capture);
    s.open.reset();
  }

  // 3. The choice reads the device list before the warm slot is taken.
  const MicChoice choice = choose_microphone(*s.devices, s.settings());
  const wi::CaptureSelection selection{choice.device, choice.channel};

  // 4. A warm microphone is reused only on the same selection and while it runs.
  std::optional<WarmMic> warm;
  {
    std::lock_guard lock(s.warm->mu);
    warm = std::move(s.warm->mic);
    s.warm->mic.reset();
  }
  if (warm && !(warm->selection == selection && running(warm->capture))) {
    release_capture(warm->capture);
    warm.reset();
  }

  // 5.
  log(fmt::format("{} microphone: {}{}", take::take_log_prefix(take), choice.label, warm ? " (warm)" : ""));

  // 6. and 7.
  auto audio = take::take_audio_buffer_new();
  std::shared_ptr<take::HistorySpoolHandle> spool_entry;
  if (s.services.spool && !s.take_is_live(take)) spool_entry = s.services.spool->begin();
  auto end_spool = [&] {
    if (s.services.spool && spool_entry) s.services.spool->end(spool_entry);
  };
  auto tail = std::make_shared<take::SharedTailTracker>(16000);

  // 8. The start watch.
  auto [watch_sender, watch_values] = take::clock_channel<bool>();
  spawn("zuvo-dictation-mic-watch",
        [clock = s.clock, controller = s.controller, take, values = std::move(watch_values)](std::stop_token stop) mutable {
          mic_start_watch(*clock, controller, take, values, stop);
        });

  // 9. The take's frame consumer.
  const float gain = take::remembered_boost(choice.label).value_or(0.0f);
  auto consumer = std::make_unique<take::TakeFrameConsumer>(take::TakeFrameConsumerParts{
      .take = take,
      .label = choice.label,
      .controller = s.controller,
      .device_ping = *s.ping,
      .start_watch = watch_sender,
      .boost = core::audio::gain_window_new(gain),
      .audio = audio,
      .tail = tail,
      .spool = s.services.spool,
      .spool_entry = spool_entry,
      .clock = s.clock,
      .mic_start = s.clock->monotonic_now(),
      .post_step = s.services.post_step,
      .levels = s.services.levels,
  });
  auto take_start = [&] {
    s.post(take::TakeStart{take, std::make_shared<take::CaptureHandle>(take::CaptureHandle{audio}), spool_entry});
  };

  // 10. Reusing the warm microphone.
  if (warm) {
    swap_consumer(*warm->sink, std::move(consumer));
    auto segment = wi::begin_segment(warm->capture, take);
    if (segment) {
      watch_sender.send(false);  // the capture is already set up
      take_start();
      s.open = OpenMic{warm->selection, warm->capture, *segment, tail, warm->sink, take, false, choice.warmth};
      return {};
    }
    consumer = swap_consumer(*warm->sink, nullptr);
    log(fmt::format("{} warm microphone refused ({}); opening it again", take::take_log_prefix(take),
                    wi::capture_error_text(segment.error())));
    release_capture(warm->capture);
    warm.reset();
  }

  // 11. A new capture.
  auto sink = std::make_shared<Sink>();
  sink->consumer = std::move(consumer);
  auto capture = wi::open_capture(selection, take, sink_callback(sink), wi::wasapi_client_factory(s.services.microphones));
  if (!capture) {
    end_spool();
    return std::unexpected(wi::capture_error_text(capture.error()));
  }
  auto segment = wi::begin_segment(*capture, take);
  if (!segment) {
    release_capture(*capture);
    end_spool();
    return std::unexpected(wi::capture_error_text(segment.error()));
  }
  take_start();
  if (auto started = wi::start_capture(*capture); !started) {
    release_capture(*capture);
    s.post(take::TakeSealed{take, false});
    return std::unexpected(wi::capture_error_text(started.error()));
  }
  s.open = OpenMic{selection, *capture, *segment, tail, sink, take, false, choice.warmth};
  return {};
}

bool LocalMic::release_key(TakeId take) {
  auto& s = *state_;
  if (!s.open || s.open->take != take) return false;
  if (s.open->released) return true;
  s.open->released = true;
  const auto released_at = s.clock->monotonic_now();
  s.post(take::TakeKeyUp{take, released_at});

  const std::uint32_t configured = configured_tail_ms(s.settings()("trailingCaptureMs"));
  take::TailAnalysis analysis;
  {
    std::lock_guard lock(s.open->tail->mu);
    analysis = s.open->tail->tracker.analyse(configured);
  }
  const std::uint32_t tail = take::decide_release_tail(analysis);
  log(fmt::format("{} release tail {} ms (configured {}, window {:.0f} ms, voiced {:.0f} ms)",
                  take::take_log_prefix(take), tail, configured, analysis.window_ms, analysis.voiced_ms));

  auto end_now = [&] {
    if (!wi::abort_segment(s.open->segment)) release_capture(s.open->capture);
  };
  if (tail == 0) {
    end_now();
    return true;
  }
  const auto deadline = released_at + std::chrono::milliseconds(tail);
  const bool started = spawn("zuvo-dictation-release-tail", [segment = s.open->segment, clock = s.clock, deadline](std::stop_token stop) {
    os::Wakeup wake;
    std::stop_callback on_stop(stop, [&] { wake.raise(); });
    while (!stop.stop_requested() && clock->wait_until(deadline, wake) != os::WaitResult::reached) {
    }
    (void)wi::abort_segment(segment);  // a refusal means the segment already ended
  });
  if (!started) end_now();
  return true;
}

void LocalMic::end_take(TakeId take) {
  auto& s = *state_;
  if (!s.open || s.open->take != take) return;
  OpenMic mic = std::move(*s.open);
  s.open.reset();

  if (mic.warmth == 0 || s.suspended || !running(mic.capture)) {
    release_capture(mic.capture);
    ping_devices();
    return;
  }

  swap_consumer(*mic.sink, nullptr);  // frames arriving while warm go nowhere
  const std::uint64_t number = ++s.warm_counter;
  {
    std::lock_guard lock(s.warm->mu);
    if (s.warm->mic) release_capture(s.warm->mic->capture);
    s.warm->mic = WarmMic{mic.selection, mic.capture, mic.sink};
    s.warm->number = number;
  }
  spawn("zuvo-dictation-mic-warm", [slot = s.warm, devices = s.devices, clock = s.clock, settings = s.settings(),
                                    limit = warm_time_limit(mic.warmth), start = s.clock->monotonic_now(),
                                    number](std::stop_token stop) {
    os::Wakeup wake;
    std::stop_callback on_stop(stop, [&] { wake.raise(); });
    for (std::int64_t check = 1;; ++check) {
      const auto due = start + check * kWarmCheckEvery;
      while (!stop.stop_requested() && clock->wait_until(due, wake) != os::WaitResult::reached) {
      }
      if (stop.stop_requested()) return;
      std::lock_guard lock(slot->mu);
      if (!slot->mic || slot->number != number) return;
      const MicChoice choice = choose_microphone(*devices, settings);
      const bool close = wi::CaptureSelection{choice.device, choice.channel} != slot->mic->selection ||
                         choice.warmth == 0 || (limit && clock->monotonic_now() - start >= *limit) ||
                         !running(slot->mic->capture);
      if (close) {
        release_capture(slot->mic->capture);
        slot->mic.reset();
        stage_line("warm microphone closed");
        return;
      }
    }
  });
  ping_devices();
}

bool LocalMic::close_take(TakeId take) {
  auto& s = *state_;
  if (!s.open || s.open->take != take) return false;
  release_capture(s.open->capture);
  s.open.reset();
  s.post(take::TakeSealed{take, false});
  ping_devices();
  return true;
}

void LocalMic::set_suspended(bool suspended) {
  auto& s = *state_;
  s.suspended = suspended;
  if (!suspended) return;
  std::optional<WarmMic> warm;
  {
    std::lock_guard lock(s.warm->mu);
    warm = std::move(s.warm->mic);
    s.warm->mic.reset();
  }
  if (warm) {
    release_capture(warm->capture);
    log("warm microphone closed (lock or sleep)");
  }
}

std::optional<TakeId> LocalMic::open_take() const {
  if (!state_->open) return std::nullopt;
  return state_->open->take;
}

wi::CapturePtr LocalMic::open_capture_handle() const { return state_->open ? state_->open->capture : nullptr; }

wi::CapturePtr LocalMic::warm_capture_handle() const {
  std::lock_guard lock(state_->warm->mu);
  return state_->warm->mic ? state_->warm->mic->capture : nullptr;
}

std::optional<std::uint64_t> LocalMic::warm_number() const {
  std::lock_guard lock(state_->warm->mu);
  if (!state_->warm->mic) return std::nullopt;
  return state_->warm->number;
}

const MicDeviceList& LocalMic::device_list() const { return *state_->devices; }

}  // namespace zuvo::hub::dictation::microphone
