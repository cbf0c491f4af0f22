#include "desktop/wasapi_input/packet.h"

#include <cstring>
#include <new>

namespace zuvo::desktop::wasapi_input {

CaptureResult<std::optional<CapturePacket>> read_packet(PacketBuffers& buffers, const MixFormat& format,
                                                        std::uint32_t buffer_frames) {
  if (!buffers.has_capture_service()) return std::unexpected(CaptureError::closed());
  auto size = buffers.next_packet_size();
  if (!size) return std::unexpected(size.error());
  if (*size == 0) return std::nullopt;
  auto taken = buffers.get_buffer();
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return std::nullopt;
  const EngineBuffer& buffer = **taken;

  CapturePacket packet;
  packet.frames = buffer.frames;
  packet.flags = buffer.flags;
  packet.device_position = buffer.device_position;
  packet.counter_position = buffer.qpc_position;
  packet.data = std::vector<std::uint8_t>();

  const std::uint64_t bytes = std::uint64_t{buffer.frames} * format.block_align;
  if (bytes > kMaxPacketBytes || buffer.frames > buffer_frames) {
    packet.data = std::unexpected(CaptureError::invalid("packet_capacity"));
  } else if (bytes == 0 || (buffer.flags & kPacketSilent) != 0) {
    // Silent packets carry their frame count only.
  } else if (buffer.data == nullptr) {
    packet.data = std::unexpected(CaptureError::invalid("packet_pointer"));
  } else {
    try {
      std::vector<std::uint8_t> copy(static_cast<std::size_t>(bytes));
      std::memcpy(copy.data(), buffer.data, copy.size());
      packet.data = std::move(copy);
    } catch (const std::bad_alloc&) {
      packet.data = std::unexpected(CaptureError::invalid("packet_allocation"));
    }
  }

  const auto held = buffers.held_frames();
  if (held && *held == buffer.frames) {
    packet.release_status = buffers.release_held(buffer.frames);
  } else {
    packet.release_status = std::unexpected(CaptureError::invalid("release_count"));
  }
  return packet;
}

}  // namespace zuvo::desktop::wasapi_input
