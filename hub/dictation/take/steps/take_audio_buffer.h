#pragma once
// A take's recorded audio: 16-bit mono samples at 16 kHz, held as little-endian bytes in the
// take's capture buffer (the bytes its realtime line streams), capped at ten minutes and a
// little more. Shared between the microphone side and the take; thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "desktop/dictation_socket/capture_buffer.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::size_t kTakeAudioBytesPerSecond = 32'000;
inline constexpr std::size_t kTakeAudioMaxBytes = 19'520'000;    // an append may not go past this
inline constexpr std::size_t kTakeAudioLimitBytes = 19'199'999;  // more than this: ten minutes held

class TakeAudioBuffer {
 public:
  explicit TakeAudioBuffer(std::shared_ptr<desktop::dictation_socket::CaptureBuffer> capture);

  // Appends the samples when the buffer then stays within kTakeAudioMaxBytes; otherwise appends
  // nothing and marks the buffer full. False when nothing was appended (also once the capture
  // buffer was closed).
  bool append(std::span<const std::int16_t> samples);
  // Full, or more than kTakeAudioLimitBytes held.
  bool limit_reached() const;
  // Whole seconds held.
  std::uint64_t seconds() const;
  const std::shared_ptr<desktop::dictation_socket::CaptureBuffer>& capture() const { return capture_; }

 private:
  mutable std::mutex mu_;  // guards full_ and orders appends against the size check
  bool full_ = false;
  std::shared_ptr<desktop::dictation_socket::CaptureBuffer> capture_;
};

// An empty buffer, not full, over a fresh capture buffer.
std::shared_ptr<TakeAudioBuffer> take_audio_buffer_new();

// What the pill shows as a take nears its ten minutes, for `seconds` recorded: nothing below
// 540; "1 minute left" to 569; "<600 - s> s left" to 599; nothing from 600 on.
std::optional<std::string> time_left_label(std::uint64_t seconds);

}  // namespace zuvo::hub::dictation::take
