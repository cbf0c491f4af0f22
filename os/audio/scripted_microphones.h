#pragma once
// Microphones played from a script: endpoints with a format and PCM to replay in packets, and
// failures injected at any platform call. Packets are offered as fast as the reader takes them
// (the audio event is set on start and after every release while audio remains), with device
// positions counting frames and counter positions spaced at the sample rate.
// Thread-safe: tests change the script while captures run.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "os/audio/microphones.h"

namespace zuvo::os {

// The platform calls where a failure can be injected.
enum class AudioCall : std::uint8_t {
  enter_thread, create_enumerator, default_device, get_device, device_id, device_state,
  activate, mix_format, initialize, buffer_size, set_event, capture_service,
  register_listener, unregister_listener, start, stop, next_packet_size, get_buffer,
  release_buffer, enumerate, friendly_name,
};

// A WAVEFORMATEX block (18 bytes) or, with `extensible`, WAVEFORMATEXTENSIBLE (40 bytes).
// tag 1 = PCM, 3 = IEEE float.
std::vector<std::uint8_t> wave_format_block(std::uint16_t tag, std::uint32_t sample_rate,
                                            std::uint16_t channels, std::uint16_t container_bits,
                                            bool extensible, std::uint16_t valid_bits = 0,
                                            std::uint32_t channel_mask = 0);

struct ScriptedMicrophone {
  std::string id;    // UTF-8
  std::string name;  // friendly name
  std::vector<std::uint8_t> format;  // the mix format block
  std::vector<std::uint8_t> pcm;     // interleaved frames in that format, replayed once
  std::uint32_t packet_frames = 480;
  std::uint32_t buffer_frames = 48000;  // the endpoint buffer the stream reports
  std::uint32_t state = kDeviceStateActive;
  std::set<std::size_t> silent_packets;         // packet indexes flagged silent
  std::set<std::size_t> discontinuity_packets;  // packet indexes flagged discontinuous
  std::optional<std::size_t> lost_after_packets;  // device disappears once this many were read
  std::optional<NameFailure> name_failure;
};

// A 16-bit PCM microphone replaying a WAV file (16-bit PCM, any rate and channel count).
AudioResult<ScriptedMicrophone> scripted_microphone_from_wav(const std::filesystem::path& wav,
                                                             std::string id, std::string name);
// A 48 kHz mono 16-bit microphone with `ms` of silence.
ScriptedMicrophone silent_scripted_microphone(std::string id, std::string name, int ms);

class ScriptedMicrophones final : public Microphones {
 public:
  ScriptedMicrophones();
  ~ScriptedMicrophones() override;

  // Adds (or replaces) an endpoint and tells the listeners it was added.
  void add(ScriptedMicrophone microphone);
  // Removes an endpoint, tells the listeners and invalidates its open streams.
  void remove(const std::string& id);
  void set_default(std::optional<std::string> id);  // absent: no default endpoint (E_NOTFOUND)
  // Every later call of that kind fails with `code` (or succeeds without an object, code 0,
  // where the call gives one) until cleared.
  void fail(AudioCall call, AudioCode code);
  void clear_failures();
  // While held, listing active devices blocks (a hung audio engine).
  void hold_enumeration(bool held);
  // Sends a notice to every registered listener from a new thread and waits for it.
  void notify(const EndpointNotice& notice);
  // The listeners registered now.
  std::size_t listener_count() const;

  AudioStatus enter_thread() override;
  void leave_thread() override;
  AudioResult<std::unique_ptr<DeviceEnumerator>> create_enumerator() override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zuvo::os
