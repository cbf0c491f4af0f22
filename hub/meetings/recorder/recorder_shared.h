#pragma once
// `RecorderShared`: a recording's microphone state, shared by the recorder, the microphone capture
// and its supervision, and the recording health checks. Thread-safe: the error and the gap list
// have their own locks; everything else is atomic.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::hub::meetings::recorder {

// One hole in the microphone track, in recording-clock milliseconds; open while `end_ms` is none.
struct MicGap {
  std::int64_t start_ms = 0;
  std::optional<std::int64_t> end_ms;
  friend bool operator==(const MicGap&, const MicGap&) = default;
};

struct RecorderShared {
  mutable std::mutex error_mu;
  std::optional<std::string> microphone_error;  // guarded by error_mu

  mutable std::mutex gaps_mu;
  std::vector<MicGap> microphone_gaps;  // guarded by gaps_mu; at most the last one open

  std::atomic<std::uint64_t> microphone_reopens{0};
  // Milliseconds since the start; -1 means none yet.
  std::atomic<std::int64_t> last_buffer_ms{-1};
  std::atomic<std::int64_t> audio_end_ms{-1};
  std::atomic<std::int64_t> first_after_reopen_ms{-1};
  std::atomic<bool> microphone_down{false};
  std::atomic<bool> sound_check_paused{false};

  std::optional<std::string> error() const {
    std::lock_guard lock(error_mu);
    return microphone_error;
  }
  void set_error(std::optional<std::string> text) {
    std::lock_guard lock(error_mu);
    microphone_error = std::move(text);
  }
  std::vector<MicGap> gaps() const {
    std::lock_guard lock(gaps_mu);
    return microphone_gaps;
  }
};

}  // namespace zuvo::hub::meetings::recorder
