#pragma once
// The take microphone (`LocalMic`): the dictation controller's microphone. For each take it opens
// (or reuses a warm) capture on the chosen microphone, begins one segment for the take and hands
// the capture the take's frame consumer; when the key is let go it waits the release tail and
// ends the segment; when the take's audio has ended it keeps the capture warm for the next take
// or closes it. Its threads: "zuvo-dictation-devices" for its whole life (reads the microphone
// inventory), and per need "zuvo-dictation-mic-watch" (start watch), "zuvo-dictation-mic-warm"
// (warm watch) and "zuvo-dictation-release-tail". Log lines go to the stage "local-mic take".
//
// The five operations are for the controller's thread only; the warm slot, the device list, each
// sink and each tail tracker are shared with the threads under their own locks. Destroying it
// stops and joins its threads and closes its captures.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/named_thread.h"
#include "desktop/wasapi_input/owner.h"
#include "hub/dictation/microphone/microphone_choice.h"
#include "hub/dictation/take/controller/controller_message.h"
#include "hub/dictation/take/frames/clock_channel.h"
#include "hub/dictation/take/frames/take_frame_consumer.h"
#include "os/audio/microphones.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::microphone {

using take::TakeId;

inline constexpr std::uint32_t kDefaultTailMs = 250;
inline constexpr std::uint32_t kMaxTailMs = 1000;
inline constexpr auto kStartSetupWait = std::chrono::milliseconds(10'000);
inline constexpr auto kFirstAudioWait = std::chrono::milliseconds(3'500);
inline constexpr auto kDeviceListWait = std::chrono::milliseconds(10'000);
inline constexpr auto kWarmCheckEvery = std::chrono::seconds(1);

// The configured release tail from the `trailingCaptureMs` value: a non-negative whole number
// capped at 1000; 250 when absent or anything else.
std::uint32_t configured_tail_ms(const std::optional<nlohmann::json>& value);

// How long a microphone of this warmth may stay warm; none: no limit. Warmth 0 is never warm.
std::optional<std::chrono::milliseconds> warm_time_limit(std::uint8_t warmth);

struct LocalMicServices {
  std::shared_ptr<os::Microphones> microphones;  // required
  std::shared_ptr<os::Clock> clock;              // none: the real clock
  take::PostTakeSignal post_step;                // none: the process-wide take thread
  SettingsLookup read_setting;                   // none: the hub's settings store
  std::shared_ptr<take::TakeHistorySpool> spool;  // none: no history spool entries
  take::TakeLevelSinks levels;
  // The microphone test: stops it, answering whether one was recording (none: the process-wide
  // test); closes the test's capture; sends "dictation://mic-test" (none: no application).
  std::function<bool()> stop_mic_test;
  std::function<void()> release_mic_test_capture;
  std::function<void()> emit_mic_test_view;
};

// The start watch of one take: waits up to 10 s for "set up" (false), then up to 3.5 s after
// each "set up" for "first audio" (true), reporting "startup_timeout_setup" or
// "startup_timeout_first_audio" to the controller. True, a closed channel or a stop ends it.
void mic_start_watch(os::Clock& clock, const take::ControllerSender& controller, TakeId take,
                     take::ClockReceiver<bool>& values, std::stop_token stop = {});

class LocalMic {
 public:
  LocalMic(take::ControllerSender controller, LocalMicServices services);
  ~LocalMic();
  LocalMic(const LocalMic&) = delete;
  LocalMic& operator=(const LocalMic&) = delete;

  // Opens the microphone for the take; the capture refusal's text on failure.
  std::expected<void, std::string> open_for_take(TakeId take);
  // True when the open microphone belongs to the take (also when released before).
  bool release_key(TakeId take);
  // Keeps the take's microphone warm or closes it.
  void end_take(TakeId take);
  // True when the take's open microphone was closed by this call.
  bool close_take(TakeId take);
  void set_suspended(bool suspended);

  // For diagnostics and tests: the open microphone's take and capture, the warm microphone's
  // capture and warm number, the device list.
  std::optional<TakeId> open_take() const;
  desktop::wasapi_input::CapturePtr open_capture_handle() const;
  desktop::wasapi_input::CapturePtr warm_capture_handle() const;
  std::optional<std::uint64_t> warm_number() const;
  const MicDeviceList& device_list() const;

  struct State;

 private:
  void log(std::string_view line) const;
  void ping_devices() const;
  // Starts a helper thread owned by this object; false when it could not start.
  bool spawn(std::string name, base::NamedThread::Body body);

  std::shared_ptr<State> state_;
};

}  // namespace zuvo::hub::dictation::microphone
