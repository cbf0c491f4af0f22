#include "os/audio/scripted_microphones.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "base/utf.h"

namespace zuvo::os {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (b.size() < at + 4) return 0;
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t get16(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (b.size() < at + 2) return 0;
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::vector<std::uint8_t> wave_format_block(std::uint16_t tag, std::uint32_t sample_rate,
                                            std::uint16_t channels, std::uint16_t container_bits,
                                            bool extensible, std::uint16_t valid_bits,
                                            std::uint32_t channel_mask) {
  std::vector<std::uint8_t> out;
  const auto block_align = static_cast<std::uint16_t>(channels * (container_bits / 8));
  put16(out, extensible ? 0xFFFE : tag);
  put16(out, channels);
  put32(out, sample_rate);
  put32(out, sample_rate * block_align);
  put16(out, block_align);
  put16(out, container_bits);
  put16(out, extensible ? 22 : 0);
  if (extensible) {
    put16(out, valid_bits != 0 ? valid_bits : container_bits);
    put32(out, channel_mask);
    // {tag-0000-0010-8000-00aa00389b71}
    put32(out, tag);
    put16(out, 0x0000);
    put16(out, 0x0010);
    const std::uint8_t tail[8] = {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    out.insert(out.end(), std::begin(tail), std::end(tail));
  }
  return out;
}

AudioResult<ScriptedMicrophone> scripted_microphone_from_wav(const std::filesystem::path& wav,
                                                             std::string id, std::string name) {
  std::ifstream in(wav, std::ios::binary);
  if (!in) return audio_fail(audio_code::kNotFound, "cannot open " + wav.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return audio_fail(audio_code::kUnsupportedFormat, "not a RIFF WAVE file");
  }
  ScriptedMicrophone mic;
  mic.id = std::move(id);
  mic.name = std::move(name);
  std::size_t at = 12;
  bool have_data = false;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = get32(bytes, at + 4);
    const std::size_t body = at + 8;
    const std::size_t end = std::min<std::size_t>(bytes.size(), body + std::size_t{size});
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && end - body >= 16) {
      mic.format.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                        bytes.begin() + static_cast<std::ptrdiff_t>(end));
      if (mic.format.size() == 16) put16(mic.format, 0);  // plain PCM chunks omit cbSize
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      mic.pcm.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
      have_data = true;
    }
    at = body + size + (size & 1);
  }
  if (mic.format.empty() || !have_data) {
    return audio_fail(audio_code::kUnsupportedFormat, "WAV without fmt or data chunk");
  }
  const std::uint32_t rate = get32(mic.format, 4);
  mic.packet_frames = std::max<std::uint32_t>(1, rate / 100);  // 10 ms
  mic.buffer_frames = std::max<std::uint32_t>(mic.packet_frames, rate);
  return mic;
}

ScriptedMicrophone silent_scripted_microphone(std::string id, std::string name, int ms) {
  ScriptedMicrophone mic;
  mic.id = std::move(id);
  mic.name = std::move(name);
  mic.format = wave_format_block(1, 48000, 1, 16, false);
  mic.pcm.assign(static_cast<std::size_t>(48 * std::max(ms, 0)) * 2, 0);
  return mic;
}

struct StreamLink {
  std::string device_id;
  std::atomic<bool> lost{false};
  std::mutex mu;
  AudioEventRef event;
  void wake() {
    AudioEventRef copy;
    {
      std::lock_guard lock(mu);
      copy = event;
    }
    copy.set();
  }
};

struct ScriptedMicrophones::State {
  mutable std::mutex mu;
  std::condition_variable hold_cv;
  bool held = false;
  std::vector<ScriptedMicrophone> mics;
  std::optional<std::string> default_id;
  std::map<AudioCall, AudioCode> failures;
  std::vector<std::shared_ptr<EndpointListener>> listeners;
  std::vector<std::weak_ptr<StreamLink>> streams;

  // nullopt: the call succeeds; a code: it fails (0: it succeeds without an object).
  std::optional<AudioCode> failure(AudioCall call) const {
    std::lock_guard lock(mu);
    auto it = failures.find(call);
    if (it == failures.end()) return std::nullopt;
    return it->second;
  }

  std::optional<ScriptedMicrophone> find(const std::string& id) const {
    std::lock_guard lock(mu);
    for (const auto& m : mics) {
      if (m.id == id) return m;
    }
    return std::nullopt;
  }

  void notify(const EndpointNotice& notice) {
    std::vector<std::shared_ptr<EndpointListener>> copy;
    {
      std::lock_guard lock(mu);
      copy = listeners;
    }
    if (copy.empty()) return;
    // Notices come from the platform's own threads, never from the capture thread.
    std::thread([&] {
      for (const auto& l : copy) l->on_endpoint_notice(notice);
    }).join();
  }

  void remove(const std::string& id) {
    std::vector<std::shared_ptr<StreamLink>> lost;
    {
      std::lock_guard lock(mu);
      std::erase_if(mics, [&](const ScriptedMicrophone& m) { return m.id == id; });
      for (const auto& weak : streams) {
        if (auto link = weak.lock(); link && link->device_id == id) lost.push_back(link);
      }
    }
    for (const auto& link : lost) link->lost = true;
    notify({EndpointNoticeKind::removed, platform_text(id), kDeviceStateNotPresent});
    for (const auto& link : lost) link->wake();
  }
};

namespace {

using State = ScriptedMicrophones::State;

std::unexpected<AudioFailure> injected(AudioCode code) {
  return audio_fail(code, "injected failure");
}

class ScriptedStream final : public CaptureStream {
 public:
  ScriptedStream(std::shared_ptr<State> state, ScriptedMicrophone mic)
      : state_(std::move(state)), mic_(std::move(mic)), link_(std::make_shared<StreamLink>()) {
    link_->device_id = mic_.id;
    std::lock_guard lock(state_->mu);
    state_->streams.push_back(link_);
  }

  AudioResult<std::optional<std::vector<std::uint8_t>>> mix_format() override {
    if (auto f = state_->failure(AudioCall::mix_format)) {
      if (*f == 0) return std::optional<std::vector<std::uint8_t>>();
      return injected(*f);
    }
    return mic_.format;
  }
  AudioStatus initialize(std::uint64_t, const std::vector<std::uint8_t>& format) override {
    if (auto f = state_->failure(AudioCall::initialize)) return injected(*f);
    if (format != mic_.format) return audio_fail(audio_code::kUnsupportedFormat, "not the mix format");
    initialized_ = true;
    return {};
  }
  AudioResult<std::uint32_t> buffer_size() override {
    if (auto f = state_->failure(AudioCall::buffer_size)) return injected(*f);
    if (!initialized_) return audio_fail(audio_code::kNotInitialized);
    return mic_.buffer_frames;
  }
  AudioStatus set_event(AudioEventRef event) override {
    if (auto f = state_->failure(AudioCall::set_event)) return injected(*f);
    std::lock_guard lock(link_->mu);
    link_->event = std::move(event);
    return {};
  }
  AudioStatus open_capture_service() override {
    if (auto f = state_->failure(AudioCall::capture_service)) return injected(*f);
    if (!initialized_) return audio_fail(audio_code::kNotInitialized);
    return {};
  }
  AudioStatus start() override {
    if (auto f = state_->failure(AudioCall::start)) return injected(*f);
    if (link_->lost) return audio_fail(audio_code::kDeviceInvalidated);
    if (!initialized_) return audio_fail(audio_code::kNotInitialized);
    if (!started_once_) counter_base_ = audio_counter_now();
    started_ = started_once_ = true;
    if (remaining_frames() > 0) link_->wake();
    return {};
  }
  AudioStatus stop() override {
    if (auto f = state_->failure(AudioCall::stop)) return injected(*f);
    started_ = false;
    return {};
  }
  AudioResult<std::uint32_t> next_packet_size() override {
    if (auto f = state_->failure(AudioCall::next_packet_size)) return injected(*f);
    if (link_->lost) return audio_fail(audio_code::kDeviceInvalidated);
    if (!started_once_) return 0u;
    return std::min(mic_.packet_frames, remaining_frames());
  }
  AudioResult<std::optional<EngineBufferView>> get_buffer() override {
    if (auto f = state_->failure(AudioCall::get_buffer)) return injected(*f);
    if (link_->lost) return audio_fail(audio_code::kDeviceInvalidated);
    const std::uint32_t frames = std::min(mic_.packet_frames, remaining_frames());
    if (frames == 0 || !started_once_) return std::optional<EngineBufferView>();
    EngineBufferView view;
    view.data = mic_.pcm.data() + std::size_t{offset_} * block_align();
    view.frames = frames;
    if (mic_.silent_packets.contains(packet_index_)) view.flags |= kBufferSilent;
    if (mic_.discontinuity_packets.contains(packet_index_)) view.flags |= kBufferDiscontinuity;
    view.device_position = offset_;
    view.qpc_position = counter_base_ + offset_ * 10'000'000ull / std::max<std::uint32_t>(1, rate());
    return view;
  }
  AudioStatus release_buffer(std::uint32_t frames) override {
    if (auto f = state_->failure(AudioCall::release_buffer)) return injected(*f);
    offset_ += std::min(frames, remaining_frames());
    ++packet_index_;
    if (mic_.lost_after_packets && packet_index_ == *mic_.lost_after_packets) {
      state_->remove(mic_.id);
      return {};
    }
    if (started_ && remaining_frames() > 0) link_->wake();
    return {};
  }

 private:
  std::uint32_t rate() const { return get32(mic_.format, 4); }
  std::uint32_t block_align() const { return std::max<std::uint16_t>(1, get16(mic_.format, 12)); }
  std::uint32_t remaining_frames() const {
    const std::uint64_t total = mic_.pcm.size() / block_align();
    return total > offset_ ? static_cast<std::uint32_t>(total - offset_) : 0;
  }

  std::shared_ptr<State> state_;
  ScriptedMicrophone mic_;
  std::shared_ptr<StreamLink> link_;
  bool initialized_ = false;
  bool started_ = false;
  bool started_once_ = false;
  std::uint64_t counter_base_ = 0;
  std::uint64_t offset_ = 0;
  std::size_t packet_index_ = 0;
};

class ScriptedDevice final : public AudioDevice {
 public:
  ScriptedDevice(std::shared_ptr<State> state, std::string id)
      : state_(std::move(state)), id_(std::move(id)) {}

  AudioResult<PlatformText> id() override {
    if (auto f = state_->failure(AudioCall::device_id)) {
      if (*f == 0) return PlatformText();
      return injected(*f);
    }
    return platform_text(id_);
  }
  AudioResult<std::uint32_t> state() override {
    if (auto f = state_->failure(AudioCall::device_state)) return injected(*f);
    auto mic = state_->find(id_);
    return mic ? mic->state : kDeviceStateNotPresent;
  }
  std::expected<PlatformText, NameFailure> friendly_name() override {
    if (auto f = state_->failure(AudioCall::friendly_name)) {
      return std::unexpected(NameFailure{NameStage::get_value, *f});
    }
    auto mic = state_->find(id_);
    if (!mic) return std::unexpected(NameFailure{NameStage::open_properties, audio_code::kDeviceInvalidated});
    if (mic->name_failure) return std::unexpected(*mic->name_failure);
    return platform_text(mic->name);
  }
  AudioResult<std::unique_ptr<CaptureStream>> activate() override {
    if (auto f = state_->failure(AudioCall::activate)) {
      if (*f == 0) return std::unique_ptr<CaptureStream>();
      return injected(*f);
    }
    auto mic = state_->find(id_);
    if (!mic) return audio_fail(audio_code::kDeviceInvalidated, "device gone");
    return std::make_unique<ScriptedStream>(state_, std::move(*mic));
  }

 private:
  std::shared_ptr<State> state_;
  std::string id_;
};

class ScriptedEnumerator final : public DeviceEnumerator {
 public:
  explicit ScriptedEnumerator(std::shared_ptr<State> state) : state_(std::move(state)) {}

  AudioResult<std::unique_ptr<AudioDevice>> default_capture_device() override {
    if (auto f = state_->failure(AudioCall::default_device)) {
      if (*f == 0) return std::unique_ptr<AudioDevice>();
      return injected(*f);
    }
    std::lock_guard lock(state_->mu);
    if (!state_->default_id) return audio_fail(audio_code::kNotFound, "no default capture endpoint");
    return std::make_unique<ScriptedDevice>(state_, *state_->default_id);
  }
  AudioResult<std::unique_ptr<AudioDevice>> device(const std::u16string& id) override {
    if (auto f = state_->failure(AudioCall::get_device)) {
      if (*f == 0) return std::unique_ptr<AudioDevice>();
      return injected(*f);
    }
    // Endpoint identifiers are looked up ignoring ASCII case, as Windows does.
    const std::string wanted = base::utf16_to_utf8_lossy(id.substr(0, id.find(u'\0')));
    std::lock_guard lock(state_->mu);
    for (const auto& m : state_->mics) {
      if (base::ascii_iequals(m.id, wanted)) {
        return std::make_unique<ScriptedDevice>(state_, m.id);
      }
    }
    return audio_fail(audio_code::kNotFound, "no such endpoint");
  }
  AudioResult<std::vector<std::unique_ptr<AudioDevice>>> active_capture_devices() override {
    if (auto f = state_->failure(AudioCall::enumerate)) return injected(*f);
    std::unique_lock lock(state_->mu);
    state_->hold_cv.wait(lock, [&] { return !state_->held; });
    std::vector<std::unique_ptr<AudioDevice>> out;
    for (const auto& m : state_->mics) {
      if (m.state == kDeviceStateActive) out.push_back(std::make_unique<ScriptedDevice>(state_, m.id));
    }
    return out;
  }
  AudioStatus register_listener(std::shared_ptr<EndpointListener> listener) override {
    if (auto f = state_->failure(AudioCall::register_listener)) return injected(*f);
    std::lock_guard lock(state_->mu);
    state_->listeners.push_back(std::move(listener));
    return {};
  }
  AudioStatus unregister_listener(const std::shared_ptr<EndpointListener>& listener) override {
    if (auto f = state_->failure(AudioCall::unregister_listener)) return injected(*f);
    std::lock_guard lock(state_->mu);
    std::erase(state_->listeners, listener);
    return {};
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

ScriptedMicrophones::ScriptedMicrophones() : state_(std::make_shared<State>()) {}
ScriptedMicrophones::~ScriptedMicrophones() { hold_enumeration(false); }

void ScriptedMicrophones::add(ScriptedMicrophone microphone) {
  const std::string id = microphone.id;
  {
    std::lock_guard lock(state_->mu);
    std::erase_if(state_->mics, [&](const ScriptedMicrophone& m) { return m.id == id; });
    state_->mics.push_back(std::move(microphone));
  }
  state_->notify({EndpointNoticeKind::added, platform_text(id), kDeviceStateActive});
}

void ScriptedMicrophones::remove(const std::string& id) { state_->remove(id); }

void ScriptedMicrophones::set_default(std::optional<std::string> id) {
  {
    std::lock_guard lock(state_->mu);
    state_->default_id = id;
  }
  state_->notify({EndpointNoticeKind::default_changed, id ? platform_text(*id) : PlatformText(), 0});
}

void ScriptedMicrophones::fail(AudioCall call, AudioCode code) {
  std::lock_guard lock(state_->mu);
  state_->failures[call] = code;
}

void ScriptedMicrophones::clear_failures() {
  std::lock_guard lock(state_->mu);
  state_->failures.clear();
}

void ScriptedMicrophones::hold_enumeration(bool held) {
  {
    std::lock_guard lock(state_->mu);
    state_->held = held;
  }
  state_->hold_cv.notify_all();
}

void ScriptedMicrophones::notify(const EndpointNotice& notice) { state_->notify(notice); }

std::size_t ScriptedMicrophones::listener_count() const {
  std::lock_guard lock(state_->mu);
  return state_->listeners.size();
}

AudioStatus ScriptedMicrophones::enter_thread() {
  if (auto f = state_->failure(AudioCall::enter_thread)) return injected(*f);
  return {};
}

void ScriptedMicrophones::leave_thread() {}

AudioResult<std::unique_ptr<DeviceEnumerator>> ScriptedMicrophones::create_enumerator() {
  if (auto f = state_->failure(AudioCall::create_enumerator)) {
    if (*f == 0) return std::unique_ptr<DeviceEnumerator>();
    return injected(*f);
  }
  return std::make_unique<ScriptedEnumerator>(state_);
}

}  // namespace zuvo::os
