#pragma once
// `MeetingRecorder`: the hub's single owner of the meeting being recorded. A start creates the
// meeting's index entry, one capture track per source ("mic", and "system" unless the meeting is in
// the room) with its writer thread, the loopback and the microphone capture; a stop tears them
// down in a fixed order, finishes each track (into "{track}.wav" when saving), finishes the index
// entry and answers the final snapshot. Between the two the recorder is saving and refuses starts.
// The queries answer about the recording that runs.
//
// Thread-safety: every call is thread-safe. The recorder lock is held for a whole start, but a stop
// holds it only to take the recording out and to put `Idle` back, so queries keep answering
// (they see "stopping") while the tracks are finished.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hub/meetings/handoff/live_tap.h"
#include "hub/meetings/recorder/record_snapshot.h"
#include "hub/meetings/recorder/recorder_services.h"

namespace zuvo::hub::meetings::recorder {

// The failure of a start or a stop; front-end commands answer it as {kind = code, message}.
struct RecorderError {
  std::string message;
  std::string code;
  friend bool operator==(const RecorderError&, const RecorderError&) = default;
};

struct RecordingStarted {
  RecordSnapshot state;                     // phase "recording"
  std::vector<handoff::NamedLiveTap> taps;  // "mic" first; empty unless asked for
};

struct OpenedTaps {
  std::string meeting_id;
  std::vector<handoff::NamedLiveTap> taps;
};

struct PeakLevels {
  double microphone = 0;
  bool has_system = false;
  double system = 0;
};

struct RecordingHealth {
  bool mic_buffer_seen = false;
  std::uint64_t mic_last_buffer_ms = 0;
  bool microphone_up = false;
  bool microphone_failed = false;
  bool has_system_track = false;
  std::optional<std::uint64_t> system_heard_ms;  // with a system track: when system audio was last new
  bool loopback_device_present = true;
  bool system_failed = false;  // with a system track
  std::uint64_t elapsed_ms = 0;
};

// Set while a recorder holds a recording (read-aloud and the dictation settings read it).
bool recording_active();

using PrepareStep = std::function<std::expected<void, RecorderError>(std::string_view meeting_id)>;

class MeetingRecorder {
 public:
  explicit MeetingRecorder(RecorderServices services);
  // A recording still held is released (its threads stopped) without finishing it.
  ~MeetingRecorder();
  MeetingRecorder(const MeetingRecorder&) = delete;
  MeetingRecorder& operator=(const MeetingRecorder&) = delete;

  // `prepare` receives the new identifier before anything is made on disk; its error is answered
  // unchanged.
  std::expected<RecordingStarted, RecorderError> start_meeting_recording(const std::filesystem::path& root, bool room,
                                                                         bool taps, const nlohmann::json& entry,
                                                                         const PrepareStep& prepare = {});
  // `save`: finish each track into its WAV file ("stopped"); otherwise close the tracks and keep
  // what their journals committed ("cancelled").
  std::expected<RecordSnapshot, RecorderError> stop_meeting_recording(std::string_view meeting_id, bool save);

  RecordSnapshot meeting_record_state();
  void set_stop_notice(std::string text);
  void set_transcribed_up_to(std::string meeting_id, std::optional<std::string> text);

  // New live taps on the running tracks; none when no meeting records.
  std::optional<OpenedTaps> open_live_taps();
  // Each writer's peak RMS since the last take; none unless that meeting records.
  std::optional<PeakLevels> take_peak_levels(std::string_view meeting_id);

  std::optional<RecordingHealth> recording_health(std::string_view meeting_id);
  // Logs "meeting mic silent" / "meeting mic sound" when the microphone goes silent or sound is back.
  void check_meeting_mic_sound(std::string_view meeting_id);
  void set_sound_check_paused(std::string_view meeting_id, bool paused);
  bool any_audio_received();
  std::optional<double> recording_elapsed();

  struct Recording;

 private:
  struct Saving {
    std::string meeting_id;
  };
  using State = std::variant<std::monostate, std::unique_ptr<Recording>, Saving>;

  Recording* recording_of(std::string_view meeting_id);  // recorder lock held
  RecordSnapshot snapshot_of(Recording& recording, RecorderPhase phase);
  void release_recording(std::unique_ptr<Recording> recording);

  RecorderServices services_;
  std::mutex mu_;  // the recorder lock
  State state_;
  std::mutex stop_notice_mu_;
  std::optional<std::string> stop_notice_;
  std::mutex transcribed_mu_;
  std::optional<std::pair<std::string, std::string>> transcribed_up_to_;
};

// The microphone list for the microphone supervision, from the microphone inventory.
struct MicInventoryEntry {
  std::string id;
  bool usable = false;
};
struct MicInventory {
  std::vector<MicInventoryEntry> entries;
  std::optional<std::string> default_id;
  bool problem = false;  // the inventory reported a problem
};
struct MicDevices {
  std::vector<std::string> ids;  // usable devices, inventory order
  std::optional<std::string> default_id;
  friend bool operator==(const MicDevices&, const MicDevices&) = default;
};
// None when the inventory could not be read, or holds no device and no default and reports a problem.
std::optional<MicDevices> meeting_mic_devices(const std::optional<MicInventory>& inventory);

}  // namespace zuvo::hub::meetings::recorder
