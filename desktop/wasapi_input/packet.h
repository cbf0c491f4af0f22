#pragma once
// Reading one packet: copy the engine's buffer out and give it back at once. Copy and release
// problems travel inside the packet so the owner can still emit its timing. Runs on the capture
// thread only.

#include <cstdint>
#include <optional>

#include "desktop/wasapi_input/capture_system.h"

namespace zuvo::desktop::wasapi_input {

// One buffer lent by the engine; valid until released.
struct EngineBuffer {
  const std::uint8_t* data = nullptr;
  std::uint32_t frames = 0;
  std::uint32_t flags = 0;
  std::uint64_t device_position = 0;
  std::uint64_t qpc_position = 0;
};

// What read_packet needs of the capture layer.
class PacketBuffers {
 public:
  virtual ~PacketBuffers() = default;
  virtual bool has_capture_service() const = 0;
  // Frames in the next packet; Os "get_next_packet_size" on failure.
  virtual CaptureResult<std::uint32_t> next_packet_size() = 0;
  // nullopt when the engine's buffer is empty; marks the buffer held.
  virtual CaptureResult<std::optional<EngineBuffer>> get_buffer() = 0;
  // The frame count of the held buffer, if one is held.
  virtual std::optional<std::uint32_t> held_frames() const = 0;
  // Gives `frames` back; Os "release_buffer" on failure (the buffer stays held).
  virtual CaptureStatus release_held(std::uint32_t frames) = 0;
};

inline constexpr std::uint32_t kMaxPacketBytes = 524288;

// No packet (nullopt), a packet, or an error of the size query or the buffer.
CaptureResult<std::optional<CapturePacket>> read_packet(PacketBuffers& buffers, const MixFormat& format,
                                                        std::uint32_t buffer_frames);

}  // namespace zuvo::desktop::wasapi_input
