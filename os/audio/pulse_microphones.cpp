// Microphones through the sound server with libpulse's threaded main loop. Sources that monitor
// a sink are system audio, not microphones, and are left out. The stream is recorded as 32-bit
// float at the source's own rate and channel count, the way a shared-mode mix format is.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "os/audio/microphones.h"
#include "os/audio/scripted_microphones.h"

namespace zuvo::os {
namespace {

struct SourceFacts {
  std::string name;
  std::string description;
  std::uint32_t rate = 0;
  std::uint8_t channels = 0;
  std::uint32_t index = 0;
};

class Connection {
 public:
  ~Connection() {
    if (loop_) {
      pa_threaded_mainloop_lock(loop_);
      if (ctx_) {
        pa_context_set_state_callback(ctx_, nullptr, nullptr);
        pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
        pa_context_disconnect(ctx_);
        pa_context_unref(ctx_);
      }
      pa_threaded_mainloop_unlock(loop_);
      pa_threaded_mainloop_stop(loop_);
      pa_threaded_mainloop_free(loop_);
    }
  }

  static AudioResult<std::shared_ptr<Connection>> open(const std::string& server) {
    auto c = std::make_shared<Connection>();
    c->loop_ = pa_threaded_mainloop_new();
    if (!c->loop_) return audio_fail(audio_code::kOutOfMemory, "pa_threaded_mainloop_new");
    c->ctx_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), "zuvo");
    if (!c->ctx_) return audio_fail(audio_code::kOutOfMemory, "pa_context_new");
    pa_context_set_state_callback(c->ctx_, &Connection::on_state, c.get());
    if (pa_context_connect(c->ctx_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
      return audio_fail(audio_code::kServiceNotRunning, pa_strerror(pa_context_errno(c->ctx_)));
    }
    if (pa_threaded_mainloop_start(c->loop_) < 0) return audio_fail(audio_code::kFail, "mainloop start");
    pa_threaded_mainloop_lock(c->loop_);
    for (;;) {
      const auto state = pa_context_get_state(c->ctx_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) {
        pa_threaded_mainloop_unlock(c->loop_);
        return audio_fail(audio_code::kServiceNotRunning, "sound server did not answer");
      }
      pa_threaded_mainloop_wait(c->loop_);
    }
    pa_threaded_mainloop_unlock(c->loop_);
    return c;
  }

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* ctx() const { return ctx_; }

  struct Lock {
    explicit Lock(const Connection& c) : loop(c.loop_) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  // Waits (holding the loop lock) for an operation to end.
  void finish(pa_operation* op) const {
    if (!op) return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(op);
  }

  // Every source, monitors left out; by name when `name` is given.
  std::vector<SourceFacts> sources(const std::string* name = nullptr) const {
    struct Query {
      const Connection* c;
      std::vector<SourceFacts> out;
    } q{this, {}};
    auto cb = [](pa_context*, const pa_source_info* info, int eol, void* data) {
      auto* q = static_cast<Query*>(data);
      if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX) {
        q->out.push_back({info->name ? info->name : "", info->description ? info->description : "",
                          info->sample_spec.rate, info->sample_spec.channels, info->index});
      }
      if (eol != 0) pa_threaded_mainloop_signal(q->c->loop_, 0);
    };
    Lock lock(*this);
    finish(name ? pa_context_get_source_info_by_name(ctx_, name->c_str(), cb, &q)
                : pa_context_get_source_info_list(ctx_, cb, &q));
    return q.out;
  }

  std::string default_source() const {
    struct Query {
      const Connection* c;
      std::string name;
    } q{this, {}};
    Lock lock(*this);
    finish(pa_context_get_server_info(
        ctx_,
        [](pa_context*, const pa_server_info* info, void* data) {
          auto* q = static_cast<Query*>(data);
          if (info && info->default_source_name) q->name = info->default_source_name;
          pa_threaded_mainloop_signal(q->c->loop_, 0);
        },
        &q));
    return q.name;
  }

  // Endpoint listeners, told on the main loop's thread.
  std::mutex listeners_mu;
  std::vector<std::shared_ptr<EndpointListener>> listeners;
  std::map<std::uint32_t, std::string> names;  // source index to name; loop lock
  bool subscribed = false;                      // loop lock

 private:
  static void on_state(pa_context*, void* data) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(data)->loop_, 0);
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
};

std::vector<std::uint8_t> float_format(const SourceFacts& s) {
  return wave_format_block(3, s.rate, s.channels, 32, true, 32, 0);
}

class PulseStream final : public CaptureStream {
 public:
  PulseStream(std::shared_ptr<Connection> c, SourceFacts source) : c_(std::move(c)), source_(std::move(source)) {}
  ~PulseStream() override {
    Connection::Lock lock(*c_);
    if (stream_) {
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
  }

  AudioResult<std::optional<std::vector<std::uint8_t>>> mix_format() override {
    return std::optional(float_format(source_));
  }

  AudioStatus initialize(std::uint64_t duration, const std::vector<std::uint8_t>& format) override {
    if (format != float_format(source_)) return audio_fail(audio_code::kUnsupportedFormat);
    Connection::Lock lock(*c_);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, source_.rate, source_.channels};
    stream_ = pa_stream_new(c_->ctx(), "zuvo capture", &spec, nullptr);
    if (!stream_) return audio_fail(audio_code::kUnsupportedFormat, pa_strerror(pa_context_errno(c_->ctx())));
    align_ = static_cast<std::uint32_t>(pa_frame_size(&spec));
    buffer_frames_ = static_cast<std::uint32_t>(duration * source_.rate / 10'000'000);
    pa_buffer_attr attr{};
    attr.maxlength = buffer_frames_ * align_;
    attr.fragsize = std::max<std::uint32_t>(1, source_.rate / 100) * align_;  // 10 ms
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    pa_stream_set_state_callback(stream_, &PulseStream::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseStream::on_read, this);
    if (pa_stream_connect_record(stream_, source_.name.c_str(), &attr,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY)) < 0) {
      return audio_fail(audio_code::kDeviceInvalidated, pa_strerror(pa_context_errno(c_->ctx())));
    }
    for (;;) {
      const auto state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return audio_fail(audio_code::kDeviceInvalidated, "record stream failed");
      pa_threaded_mainloop_wait(c_->loop());
    }
    if (const auto* real = pa_stream_get_buffer_attr(stream_)) buffer_frames_ = real->maxlength / align_;
    return {};
  }

  AudioResult<std::uint32_t> buffer_size() override {
    if (!stream_) return audio_fail(audio_code::kNotInitialized);
    return buffer_frames_;
  }
  AudioStatus set_event(AudioEventRef event) override {
    std::lock_guard lock(event_mu_);
    event_ = std::move(event);
    return {};
  }
  AudioStatus open_capture_service() override {
    if (!stream_) return audio_fail(audio_code::kNotInitialized);
    return {};
  }
  AudioStatus start() override { return cork(false); }
  AudioStatus stop() override { return cork(true); }

  AudioResult<std::uint32_t> next_packet_size() override {
    Connection::Lock lock(*c_);
    if (lost_ || !stream_) return audio_fail(audio_code::kDeviceInvalidated);
    const std::size_t readable = pa_stream_readable_size(stream_);
    if (readable == static_cast<std::size_t>(-1)) return audio_fail(audio_code::kDeviceInvalidated);
    return static_cast<std::uint32_t>(std::min<std::size_t>(readable / align_, buffer_frames_));
  }

  AudioResult<std::optional<EngineBufferView>> get_buffer() override {
    Connection::Lock lock(*c_);
    if (lost_ || !stream_) return audio_fail(audio_code::kDeviceInvalidated);
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream_, &data, &bytes) < 0) return audio_fail(audio_code::kDeviceInvalidated);
    if (bytes == 0) return std::optional<EngineBufferView>();
    EngineBufferView view;
    view.frames = static_cast<std::uint32_t>(bytes / align_);
    view.data = static_cast<const std::uint8_t*>(data);
    if (!data) view.flags = kBufferSilent | kBufferDiscontinuity;  // a hole in the stream
    view.device_position = position_;
    view.qpc_position = audio_counter_now() - std::uint64_t{view.frames} * 10'000'000 / source_.rate;
    return view;
  }

  AudioStatus release_buffer(std::uint32_t frames) override {
    Connection::Lock lock(*c_);
    if (!stream_) return audio_fail(audio_code::kNotInitialized);
    if (pa_stream_drop(stream_) < 0) return audio_fail(audio_code::kDeviceInvalidated);
    position_ += frames;
    return {};
  }

 private:
  AudioStatus cork(bool cork) {
    Connection::Lock lock(*c_);
    if (!stream_) return audio_fail(audio_code::kNotInitialized);
    if (lost_) return audio_fail(audio_code::kDeviceInvalidated);
    c_->finish(pa_stream_cork(stream_, cork ? 1 : 0,
                              [](pa_stream*, int, void* data) {
                                pa_threaded_mainloop_signal(static_cast<PulseStream*>(data)->c_->loop(), 0);
                              },
                              this));
    return {};
  }
  void signal_audio() {
    AudioEventRef copy;
    {
      std::lock_guard lock(event_mu_);
      copy = event_;
    }
    copy.set();
  }
  static void on_read(pa_stream*, std::size_t, void* data) { static_cast<PulseStream*>(data)->signal_audio(); }
  static void on_state(pa_stream* s, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) {
      self->lost_ = true;
      self->signal_audio();
    }
    pa_threaded_mainloop_signal(self->c_->loop(), 0);
  }

  std::shared_ptr<Connection> c_;
  SourceFacts source_;
  pa_stream* stream_ = nullptr;
  std::uint32_t align_ = 1;
  std::uint32_t buffer_frames_ = 0;
  std::uint64_t position_ = 0;
  std::atomic<bool> lost_{false};
  std::mutex event_mu_;
  AudioEventRef event_;
};

class PulseDevice final : public AudioDevice {
 public:
  PulseDevice(std::shared_ptr<Connection> c, std::string name) : c_(std::move(c)), name_(std::move(name)) {}
  AudioResult<PlatformText> id() override { return platform_text(name_); }
  AudioResult<std::uint32_t> state() override {
    return c_->sources(&name_).empty() ? kDeviceStateNotPresent : kDeviceStateActive;
  }
  std::expected<PlatformText, NameFailure> friendly_name() override {
    auto found = c_->sources(&name_);
    if (found.empty()) return std::unexpected(NameFailure{NameStage::open_properties, audio_code::kNotFound});
    return platform_text(found.front().description);
  }
  AudioResult<std::unique_ptr<CaptureStream>> activate() override {
    auto found = c_->sources(&name_);
    if (found.empty()) return audio_fail(audio_code::kDeviceInvalidated, "source gone");
    return std::make_unique<PulseStream>(c_, found.front());
  }

 private:
  std::shared_ptr<Connection> c_;
  std::string name_;
};

class PulseEnumerator final : public DeviceEnumerator {
 public:
  explicit PulseEnumerator(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

  AudioResult<std::unique_ptr<AudioDevice>> default_capture_device() override {
    std::string name = c_->default_source();
    if (name.empty() || c_->sources(&name).empty()) return audio_fail(audio_code::kNotFound);
    return std::make_unique<PulseDevice>(c_, std::move(name));
  }
  AudioResult<std::unique_ptr<AudioDevice>> device(const std::u16string& id) override {
    std::string name;
    for (char16_t u : id) {
      if (u == u'\0') break;
      if (u > 0x7f) return audio_fail(audio_code::kNotFound);  // source names are ASCII
      name.push_back(static_cast<char>(u));
    }
    if (c_->sources(&name).empty()) return audio_fail(audio_code::kNotFound);
    return std::make_unique<PulseDevice>(c_, std::move(name));
  }
  AudioResult<std::vector<std::unique_ptr<AudioDevice>>> active_capture_devices() override {
    std::vector<std::unique_ptr<AudioDevice>> out;
    for (auto& s : c_->sources()) out.push_back(std::make_unique<PulseDevice>(c_, s.name));
    return out;
  }
  AudioStatus register_listener(std::shared_ptr<EndpointListener> listener) override {
    {
      std::lock_guard lock(c_->listeners_mu);
      c_->listeners.push_back(std::move(listener));
    }
    const auto known = c_->sources();
    Connection::Lock lock(*c_);
    for (const auto& s : known) c_->names[s.index] = s.name;
    if (!c_->subscribed) {
      pa_context_set_subscribe_callback(c_->ctx(), &PulseEnumerator::on_event, c_.get());
      c_->finish(pa_context_subscribe(
          c_->ctx(), static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
          [](pa_context*, int, void* data) { pa_threaded_mainloop_signal(static_cast<Connection*>(data)->loop(), 0); },
          c_.get()));
      c_->subscribed = true;
    }
    return {};
  }
  AudioStatus unregister_listener(const std::shared_ptr<EndpointListener>& listener) override {
    std::lock_guard lock(c_->listeners_mu);
    std::erase(c_->listeners, listener);
    return {};
  }

 private:
  // On the main loop's thread, loop lock held.
  static void on_event(pa_context* ctx, pa_subscription_event_type_t type, std::uint32_t index, void* data) {
    auto* c = static_cast<Connection*>(data);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    EndpointNotice notice;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
      notice.kind = EndpointNoticeKind::default_changed;
    } else if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
      notice.kind = EndpointNoticeKind::removed;
      notice.new_state = kDeviceStateNotPresent;
      if (auto it = c->names.find(index); it != c->names.end()) {
        notice.id = platform_text(it->second);
        c->names.erase(it);
      }
    } else if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
      notice.kind = EndpointNoticeKind::added;
      pa_operation* op = pa_context_get_source_info_by_index(
          ctx, index,
          [](pa_context*, const pa_source_info* info, int eol, void* data) {
            if (eol == 0 && info && info->name) static_cast<Connection*>(data)->names[info->index] = info->name;
          },
          c);
      if (op) pa_operation_unref(op);
    } else {
      notice.kind = EndpointNoticeKind::property_changed;
      if (auto it = c->names.find(index); it != c->names.end()) notice.id = platform_text(it->second);
    }
    std::vector<std::shared_ptr<EndpointListener>> copy;
    {
      std::lock_guard lock(c->listeners_mu);
      copy = c->listeners;
    }
    for (const auto& l : copy) l->on_endpoint_notice(notice);
  }

  std::shared_ptr<Connection> c_;
};

class PulseMicrophones final : public Microphones {
 public:
  explicit PulseMicrophones(std::string server) : server_(std::move(server)) {}
  AudioStatus enter_thread() override { return {}; }
  void leave_thread() override {}
  AudioResult<std::unique_ptr<DeviceEnumerator>> create_enumerator() override {
    auto c = Connection::open(server_);
    if (!c) return std::unexpected(c.error());
    return std::make_unique<PulseEnumerator>(std::move(*c));
  }

 private:
  std::string server_;
};

}  // namespace

AudioResult<std::shared_ptr<Microphones>> make_pulse_microphones(std::string server) {
  auto probe = Connection::open(server);
  if (!probe) return std::unexpected(probe.error());
  return std::make_shared<PulseMicrophones>(std::move(server));
}

}  // namespace zuvo::os
