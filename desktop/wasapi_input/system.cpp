#include "desktop/wasapi_input/system.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/utf.h"
#include "desktop/wasapi_input/mix_format.h"
#include "desktop/wasapi_input/packet.h"
#include "desktop/wasapi_input/platform_text.h"

namespace zuvo::desktop::wasapi_input {
namespace {

constexpr std::size_t kWakeEvent = 0;
constexpr std::size_t kAudioEvent = 1;
constexpr std::uint64_t kMaxEndpointBufferBytes = 524288;
constexpr auto kCloseWait = std::chrono::seconds(3) + std::chrono::nanoseconds(500'000'000);

std::unexpected<CaptureError> os_error(std::string_view step, const os::AudioFailure& failure) {
  return std::unexpected(CaptureError::os(step, failure.code));
}

// Shared between the capture thread and the notification receiver.
struct EndpointWatch {
  std::u16string watched_id;  // without terminator
  std::shared_ptr<CaptureControl> control;
  std::atomic<std::uint64_t> in_flight{0};
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<bool> changed{false};
  std::atomic<bool> unavailable{false};
  std::atomic<bool> accepting{true};

  os::AudioCode note_endpoint_event(const os::PlatformText& id, bool gone) {
    in_flight.fetch_add(1);
    os::AudioCode result = os::audio_code::kOk;
    if (accepting) {
      if (gone && id && id->size() >= watched_id.size() &&
          std::u16string_view(*id).substr(0, watched_id.size()) == watched_id &&
          (id->size() == watched_id.size() || (*id)[watched_id.size()] == u'\0')) {
        unavailable = true;
      }
      changed = true;
      try {
        control->wake();
      } catch (...) {
        result = os::audio_code::kFail;
      }
    }
    {
      std::lock_guard lock(mu);
      in_flight.fetch_sub(1);
    }
    cv.notify_all();
    return result;
  }
};

class NotificationReceiver final : public os::EndpointListener {
 public:
  explicit NotificationReceiver(std::shared_ptr<EndpointWatch> watch) : watch_(std::move(watch)) {}
  os::AudioCode on_endpoint_notice(const os::EndpointNotice& notice) override {
    using Kind = os::EndpointNoticeKind;
    const bool gone = notice.kind == Kind::removed ||
                      (notice.kind == Kind::state_changed && notice.new_state != os::kDeviceStateActive);
    return watch_->note_endpoint_event(notice.id, gone);
  }

 private:
  std::shared_ptr<EndpointWatch> watch_;
};

class WasapiSystem final : public CaptureSystem, private PacketBuffers {
 public:
  WasapiSystem(std::shared_ptr<CaptureControl> control, std::shared_ptr<os::Microphones> microphones,
               std::shared_ptr<os::AudioEvents> events)
      : control_(std::move(control)), microphones_(std::move(microphones)), events_(std::move(events)) {}

  ~WasapiSystem() override { release(); }

  CaptureResult<PreparedEndpoint> prepare(const CaptureSelection& selection) override {
    auto enumerator = microphones_->create_enumerator();
    if (!enumerator) return os_error("create_enumerator", enumerator.error());
    if (!*enumerator) return std::unexpected(CaptureError::os("create_enumerator", 0));
    enumerator_ = std::move(*enumerator);

    std::unique_ptr<os::AudioDevice> device;
    if (!selection.endpoint_id) {
      auto d = enumerator_->default_capture_device();
      if (!d) return os_error("default_capture_endpoint", d.error());
      if (!*d) return std::unexpected(CaptureError::os("default_capture_endpoint", 0));
      device = std::move(*d);
    } else {
      auto d = enumerator_->device(base::utf8_to_utf16_lossy(*selection.endpoint_id));
      if (!d) return os_error("selected_endpoint", d.error());
      if (!*d) return std::unexpected(CaptureError::os("selected_endpoint", 0));
      device = std::move(*d);
    }

    auto id = read_endpoint_id(*device);
    if (!id) return std::unexpected(id.error());
    if (selection.endpoint_id && !base::ascii_iequals(*id, *selection.endpoint_id)) {
      return std::unexpected(CaptureError::invalid("endpoint_readback"));
    }
    device_ = std::move(device);

    auto stream = device_->activate();
    if (!stream) return os_error("activate_client", stream.error());
    if (!*stream) return std::unexpected(CaptureError::os("activate_client", 0));
    stream_ = std::move(*stream);

    auto block = stream_->mix_format();
    if (!block) return os_error("get_mix_format", block.error());
    auto format = read_format(*block);
    if (!format) return std::unexpected(format.error());

    if (selection.channel && *selection.channel >= format->channels) {
      return std::unexpected(CaptureError::invalid("selected_channel"));
    }
    if (auto s = stream_->initialize(requested_buffer_duration(*format), **block); !s) {
      return os_error("initialize_shared_event", s.error());
    }
    auto frames = stream_->buffer_size();
    if (!frames) return os_error("get_buffer_size", frames.error());
    buffer_frames_ = *frames;
    if (buffer_frames_ == 0 || std::uint64_t{buffer_frames_} * format->block_align > kMaxEndpointBufferBytes) {
      return std::unexpected(CaptureError::invalid("endpoint_buffer_capacity"));
    }
    if (auto s = stream_->set_event({events_, kAudioEvent}); !s) return os_error("set_event_handle", s.error());
    if (auto s = stream_->open_capture_service(); !s) return os_error("get_capture_service", s.error());
    capture_service_ = true;

    watch_ = std::make_shared<EndpointWatch>();
    watch_->watched_id = base::utf8_to_utf16_lossy(*id);
    watch_->control = control_;
    receiver_ = std::make_shared<NotificationReceiver>(watch_);
    if (auto s = enumerator_->register_listener(receiver_); !s) {
      return os_error("register_notification", s.error());
    }
    registered_ = true;
    mix_format_ = *format;
    return PreparedEndpoint{std::move(*id), *format};
  }

  CaptureResult<std::optional<PreparedEndpoint>> readback() override {
    if (!device_) return std::unexpected(CaptureError::closed());
    auto state = device_->state();
    if (!state) return os_error("readback_state", state.error());
    if (*state != os::kDeviceStateActive) return std::nullopt;
    if (!stream_) return std::unexpected(CaptureError::closed());
    auto block = stream_->mix_format();
    if (!block) return os_error("readback_mix_format", block.error());
    auto format = read_format(*block);
    if (!format) return std::unexpected(format.error());
    auto id = read_endpoint_id(*device_);
    if (!id) return std::unexpected(id.error());
    return PreparedEndpoint{std::move(*id), *format};
  }

  CaptureStatus start() override {
    if (!stream_) return std::unexpected(CaptureError::closed());
    if (auto s = stream_->start(); !s) return os_error("start", s.error());
    started_ = true;
    return {};
  }

  CaptureStatus stop() override {
    if (!started_) return {};
    if (auto s = stream_->stop(); !s) return os_error("stop", s.error());
    started_ = false;
    return {};
  }

  CaptureResult<WaitOutcome> wait() override {
    if (auto refusal = control_->standing_refusal()) return std::unexpected(*refusal);
    const std::size_t index = events_->wait_any();
    if (auto refusal = control_->standing_refusal()) return std::unexpected(*refusal);
    if (watch_) {
      if (watch_->unavailable) return std::unexpected(CaptureError::invalid("endpoint_unavailable"));
      if (watch_->changed.exchange(false)) return WaitOutcome::endpoint_changed;
    }
    if (index == kWakeEvent) return WaitOutcome::woken;
    if (index == kAudioEvent) return WaitOutcome::audio_ready;
    return std::unexpected(CaptureError::invalid("wait_result"));
  }

  CaptureResult<std::optional<CapturePacket>> next_packet() override {
    if (!mix_format_) return std::unexpected(CaptureError::closed());
    return read_packet(*this, *mix_format_, buffer_frames_);
  }

  CaptureStatus close() override {
    if (registered_) {
      if (auto s = enumerator_->unregister_listener(receiver_); !s) {
        return os_error("unregister_notification", s.error());
      }
      registered_ = false;
    }
    if (watch_) {
      watch_->accepting = false;
      std::unique_lock lock(watch_->mu);
      if (!watch_->cv.wait_for(lock, kCloseWait, [&] { return watch_->in_flight.load() == 0; })) {
        return std::unexpected(CaptureError::unconfirmed_timeout());
      }
    }
    control_->clear_wake();
    release_objects();
    if (thread_entered_) {
      microphones_->leave_thread();
      thread_entered_ = false;
    }
    return {};
  }

 private:
  CaptureResult<MixFormat> read_format(const std::optional<std::vector<std::uint8_t>>& block) {
    if (!block) return std::unexpected(CaptureError::invalid("mix_pointer"));
    if (block->size() >= 18 && (block->at(16) | (block->at(17) << 8)) > 4096) {
      return std::unexpected(CaptureError::invalid("format_extension"));
    }
    auto format = read_mix_format(*block);
    if (!format) return std::unexpected(format.error());
    if (auto checked = check_mix_format(*format); !checked) return std::unexpected(checked.error());
    return format;
  }

  // PacketBuffers
  bool has_capture_service() const override { return capture_service_ && stream_; }
  CaptureResult<std::uint32_t> next_packet_size() override {
    auto size = stream_->next_packet_size();
    if (!size) return os_error("get_next_packet_size", size.error());
    return *size;
  }
  CaptureResult<std::optional<EngineBuffer>> get_buffer() override {
    if (held_frames_) return std::unexpected(CaptureError::invalid("buffer_still_owned"));
    if (!has_capture_service()) return std::unexpected(CaptureError::closed());
    auto view = stream_->get_buffer();
    if (!view) return os_error("get_buffer", view.error());
    if (!*view) return std::nullopt;
    held_frames_ = (*view)->frames;
    return EngineBuffer{(*view)->data, (*view)->frames, (*view)->flags, (*view)->device_position,
                        (*view)->qpc_position};
  }
  std::optional<std::uint32_t> held_frames() const override { return held_frames_; }
  CaptureStatus release_held(std::uint32_t frames) override {
    if (!has_capture_service()) return std::unexpected(CaptureError::closed());
    if (auto s = stream_->release_buffer(frames); !s) return os_error("release_buffer", s.error());
    held_frames_.reset();
    return {};
  }

  void release_objects() {
    receiver_.reset();
    watch_.reset();
    capture_service_ = false;
    stream_.reset();
    device_.reset();
    enumerator_.reset();
    held_frames_.reset();
  }

  void release() {
    control_->clear_wake();
    if (watch_) watch_->accepting = false;
    release_objects();
    if (thread_entered_) microphones_->leave_thread();
    thread_entered_ = false;
  }

  std::shared_ptr<CaptureControl> control_;
  std::shared_ptr<os::Microphones> microphones_;
  std::shared_ptr<os::AudioEvents> events_;
  std::unique_ptr<os::DeviceEnumerator> enumerator_;
  std::unique_ptr<os::AudioDevice> device_;
  std::unique_ptr<os::CaptureStream> stream_;
  bool capture_service_ = false;
  std::shared_ptr<EndpointWatch> watch_;
  std::shared_ptr<NotificationReceiver> receiver_;
  std::optional<MixFormat> mix_format_;
  std::uint32_t buffer_frames_ = 0;
  std::optional<std::uint32_t> held_frames_;
  bool registered_ = false;
  bool started_ = false;
  bool thread_entered_ = true;  // the set-up entered the platform's thread state; close leaves it
};

}  // namespace

CaptureResult<std::unique_ptr<CaptureSystem>> wasapi_capture_thread_setup(
    std::shared_ptr<CaptureControl> control, std::shared_ptr<os::Microphones> microphones) {
  if (!control || !microphones) return std::unexpected(CaptureError::closed());
  // No multimedia scheduler class here; the thread keeps its priority.
  if (auto s = microphones->enter_thread(); !s) return os_error("com_initialize", s.error());
  auto events = std::make_shared<os::AudioEvents>(2);
  control->install_wake([events]() -> CaptureStatus {
    events->set(kWakeEvent);
    return {};
  });
  return std::make_unique<WasapiSystem>(std::move(control), std::move(microphones), std::move(events));
}

}  // namespace zuvo::desktop::wasapi_input
