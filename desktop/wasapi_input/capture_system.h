#pragma once
// The capture system interface that a capture thread drives: prepare, readback, start, wait,
// next_packet, stop, close. One object per capture thread, used only on that thread; its
// destructor is the release (errors ignored). Order of use: prepare, optionally readback, start,
// then wait / next_packet repeatedly, stop, close.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/wasapi_input/capture_types.h"

namespace zuvo::desktop::wasapi_input {

// Engine buffer flags carried by a packet.
inline constexpr std::uint32_t kPacketDiscontinuity = 0x1;
inline constexpr std::uint32_t kPacketSilent = 0x2;
inline constexpr std::uint32_t kPacketTimestampError = 0x4;

// One packet copied out of the engine's buffer; the buffer is already given back.
struct CapturePacket {
  CaptureResult<std::vector<std::uint8_t>> data;  // interleaved frames; empty when silent
  std::uint32_t frames = 0;
  std::uint32_t flags = 0;
  std::uint64_t device_position = 0;
  std::uint64_t counter_position = 0;  // performance-counter position of the first frame, 100 ns
  CaptureStatus release_status;        // whether the buffer was given back
};

enum class WaitOutcome : std::uint8_t { audio_ready, woken, endpoint_changed };

// What `prepare` and `readback` answer: the opened endpoint and its mix format.
struct PreparedEndpoint {
  std::string endpoint_id;  // UTF-8
  MixFormat mix_format;

  friend bool operator==(const PreparedEndpoint&, const PreparedEndpoint&) = default;
};

class CaptureSystem {
 public:
  virtual ~CaptureSystem() = default;

  virtual CaptureResult<PreparedEndpoint> prepare(const CaptureSelection& selection) = 0;
  // nullopt when the device is no longer active.
  virtual CaptureResult<std::optional<PreparedEndpoint>> readback() = 0;
  virtual CaptureStatus start() = 0;
  // Sleeps until audio, a wake-up or an endpoint change.
  virtual CaptureResult<WaitOutcome> wait() = 0;
  // nullopt when no packet is waiting.
  virtual CaptureResult<std::optional<CapturePacket>> next_packet() = 0;
  virtual CaptureStatus stop() = 0;
  virtual CaptureStatus close() = 0;
};

}  // namespace zuvo::desktop::wasapi_input
