#pragma once
// The platform's microphones, shaped after the calls the capture layer makes on Windows Core
// Audio (device enumerator, device, shared event-driven audio client with its capture service,
// endpoint notifications), so that the layer above maps each call to its own step name.
// Failures carry an HRESULT-shaped 32-bit code (the Windows values where one exists).
//
// Implementations: libpulse (make_pulse_microphones) and a scripted source that replays PCM and
// injects failures (scripted_microphones.h). make_microphones() picks one: the environment
// variable ZUVO_AUDIO_SOURCE set to "scripted:<wav path>" replays that WAV file, "scripted" gives
// a silent scripted microphone, "pulse" insists on the sound server; unset, the sound server is
// used when it answers and a silent scripted microphone otherwise.
//
// Thread-safety: AudioEvents and EndpointListener calls are for any thread; the objects a
// capture or scan obtains (enumerator, device, stream) are used by that one thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::os {

using AudioCode = std::uint32_t;

namespace audio_code {
inline constexpr AudioCode kOk = 0;
inline constexpr AudioCode kFail = 0x80004005;                 // E_FAIL
inline constexpr AudioCode kOutOfMemory = 0x8007000E;          // E_OUTOFMEMORY
inline constexpr AudioCode kNotFound = 0x80070490;             // E_NOTFOUND
inline constexpr AudioCode kNotInitialized = 0x88890001;       // AUDCLNT_E_NOT_INITIALIZED
inline constexpr AudioCode kDeviceInvalidated = 0x88890004;    // AUDCLNT_E_DEVICE_INVALIDATED
inline constexpr AudioCode kUnsupportedFormat = 0x88890008;    // AUDCLNT_E_UNSUPPORTED_FORMAT
inline constexpr AudioCode kServiceNotRunning = 0x88890010;    // AUDCLNT_E_SERVICE_NOT_RUNNING
}  // namespace audio_code

struct AudioFailure {
  AudioCode code = audio_code::kFail;
  std::string detail;  // for logs
};

template <class T>
using AudioResult = std::expected<T, AudioFailure>;
using AudioStatus = std::expected<void, AudioFailure>;

inline std::unexpected<AudioFailure> audio_fail(AudioCode code, std::string detail = {}) {
  return std::unexpected(AudioFailure{code, std::move(detail)});
}

// Text as the platform hands it over: UTF-16 code units up to and including the terminating NUL
// (when there is one); absent stands for a null pointer.
using PlatformText = std::optional<std::u16string>;
PlatformText platform_text(std::string_view utf8);

// A set of auto-reset events sharing one waiter, like WaitForMultipleObjects over events:
// set() from any thread; wait_any() answers the lowest signalled index and resets that one.
class AudioEvents {
 public:
  explicit AudioEvents(std::size_t count) : signalled_(count, false) {}
  void set(std::size_t index);
  std::size_t wait_any();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<bool> signalled_;
};

// One event of a set, as handed to a stream.
struct AudioEventRef {
  std::shared_ptr<AudioEvents> events;
  std::size_t index = 0;
  void set() const { if (events) events->set(index); }
};

inline constexpr std::uint32_t kDeviceStateActive = 1;
inline constexpr std::uint32_t kDeviceStateDisabled = 2;
inline constexpr std::uint32_t kDeviceStateNotPresent = 4;
inline constexpr std::uint32_t kDeviceStateUnplugged = 8;

// Engine buffer flags.
inline constexpr std::uint32_t kBufferDiscontinuity = 0x1;
inline constexpr std::uint32_t kBufferSilent = 0x2;
inline constexpr std::uint32_t kBufferTimestampError = 0x4;

// One buffer lent by the engine; valid until released.
struct EngineBufferView {
  const std::uint8_t* data = nullptr;
  std::uint32_t frames = 0;
  std::uint32_t flags = 0;
  std::uint64_t device_position = 0;
  std::uint64_t qpc_position = 0;  // 100 ns units on the steady (performance-counter) clock
};

// Now on the performance-counter clock, in 100 ns units.
std::uint64_t audio_counter_now();

enum class EndpointNoticeKind : std::uint8_t {
  state_changed, added, removed, default_changed, property_changed
};

struct EndpointNotice {
  EndpointNoticeKind kind = EndpointNoticeKind::added;
  PlatformText id;
  std::uint32_t new_state = 0;  // state_changed only
};

// Called on the platform's notification threads; answers an HRESULT-shaped code (0 or kFail).
class EndpointListener {
 public:
  virtual ~EndpointListener() = default;
  virtual AudioCode on_endpoint_notice(const EndpointNotice& notice) = 0;
};

// A shared-mode, event-driven capture stream (audio client plus capture service).
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // The device's mix format as a WAVEFORMATEX / WAVEFORMATEXTENSIBLE block (18 + cbSize bytes);
  // nullopt stands for a null pointer.
  virtual AudioResult<std::optional<std::vector<std::uint8_t>>> mix_format() = 0;
  virtual AudioStatus initialize(std::uint64_t buffer_duration_100ns,
                                 const std::vector<std::uint8_t>& format) = 0;
  virtual AudioResult<std::uint32_t> buffer_size() = 0;  // frames
  virtual AudioStatus set_event(AudioEventRef event) = 0;
  virtual AudioStatus open_capture_service() = 0;
  virtual AudioStatus start() = 0;
  virtual AudioStatus stop() = 0;
  virtual AudioResult<std::uint32_t> next_packet_size() = 0;  // frames; 0 when none
  // nullopt when the engine's buffer is empty.
  virtual AudioResult<std::optional<EngineBufferView>> get_buffer() = 0;
  virtual AudioStatus release_buffer(std::uint32_t frames) = 0;
};

// Where reading a friendly name failed.
enum class NameStage : std::uint8_t { open_properties, get_value, to_text, clear_value };
struct NameFailure {
  NameStage stage = NameStage::get_value;
  AudioCode code = audio_code::kFail;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual AudioResult<PlatformText> id() = 0;
  virtual AudioResult<std::uint32_t> state() = 0;
  virtual std::expected<PlatformText, NameFailure> friendly_name() = 0;
  // nullptr stands for a call that succeeded without an object.
  virtual AudioResult<std::unique_ptr<CaptureStream>> activate() = 0;
};

class DeviceEnumerator {
 public:
  virtual ~DeviceEnumerator() = default;
  virtual AudioResult<std::unique_ptr<AudioDevice>> default_capture_device() = 0;
  virtual AudioResult<std::unique_ptr<AudioDevice>> device(const std::u16string& id) = 0;
  // The active capture endpoints in enumeration order.
  virtual AudioResult<std::vector<std::unique_ptr<AudioDevice>>> active_capture_devices() = 0;
  virtual AudioStatus register_listener(std::shared_ptr<EndpointListener> listener) = 0;
  virtual AudioStatus unregister_listener(const std::shared_ptr<EndpointListener>& listener) = 0;
};

// The process's microphones. enter_thread/leave_thread bracket every thread that uses them.
class Microphones {
 public:
  virtual ~Microphones() = default;
  virtual AudioStatus enter_thread() = 0;
  virtual void leave_thread() = 0;
  // nullptr stands for a call that succeeded without an object.
  virtual AudioResult<std::unique_ptr<DeviceEnumerator>> create_enumerator() = 0;
};

// Sound server (PulseAudio, or PipeWire's Pulse layer); fails with kServiceNotRunning when no
// server answers. `server` as libpulse takes it; empty means the usual one.
AudioResult<std::shared_ptr<Microphones>> make_pulse_microphones(std::string server = {});

// Chooses the source as described at the top of this header.
std::shared_ptr<Microphones> make_microphones();

}  // namespace zuvo::os
