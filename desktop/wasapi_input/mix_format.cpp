#include "desktop/wasapi_input/mix_format.h"

#include <algorithm>

namespace zuvo::desktop::wasapi_input {
namespace {

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(u16_at(b, at)) | (static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16);
}

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::size_t kBaseSize = 18;
// The tail shared by every KSDATAFORMAT_SUBTYPE_* GUID: -0000-0010-8000-00aa00389b71.
constexpr std::uint8_t kSubformatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                             0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

}  // namespace

CaptureResult<MixFormat> read_mix_format(std::span<const std::uint8_t> block) {
  const std::size_t size = block.size();
  if (size < kBaseSize) return std::unexpected(CaptureError::invalid("mix_format_size"));
  const std::uint16_t format_tag = u16_at(block, 0);
  const std::uint16_t channels = u16_at(block, 2);
  const std::uint32_t rate = u32_at(block, 4);
  const std::uint32_t byte_rate = u32_at(block, 8);
  const std::uint16_t block_align = u16_at(block, 12);
  const std::uint16_t bits = u16_at(block, 14);
  const std::uint16_t extension = u16_at(block, 16);
  if (size < kBaseSize + extension || extension > 4096) {
    return std::unexpected(CaptureError::invalid("format_extension"));
  }

  std::uint32_t tag = format_tag;
  std::uint16_t valid_bits = bits;
  std::uint32_t channel_mask = 0;
  if (format_tag == kTagExtensible) {
    if (extension < 22) return std::unexpected(CaptureError::invalid("extensible_size"));
    valid_bits = u16_at(block, 18);
    channel_mask = u32_at(block, 20);
    if (!std::equal(std::begin(kSubformatTail), std::end(kSubformatTail), block.begin() + 28)) {
      return std::unexpected(CaptureError::invalid("subformat"));
    }
    tag = u32_at(block, 24);
  }

  SampleKind kind;
  if (tag == kTagPcm) {
    switch (bits) {
      case 8: kind = SampleKind::u8; break;
      case 16: kind = SampleKind::i16; break;
      case 24: kind = SampleKind::i24; break;
      case 32: kind = SampleKind::i32; break;
      default: return std::unexpected(CaptureError::invalid("encoding"));
    }
  } else if (tag == kTagFloat) {
    switch (bits) {
      case 32: kind = SampleKind::f32; break;
      case 64: kind = SampleKind::f64; break;
      default: return std::unexpected(CaptureError::invalid("encoding"));
    }
    if (valid_bits != bits) return std::unexpected(CaptureError::invalid("float_valid_bits"));
  } else {
    return std::unexpected(CaptureError::invalid("encoding"));
  }

  if (std::uint64_t{rate} * block_align != byte_rate) {
    return std::unexpected(CaptureError::invalid("byte_rate"));
  }
  MixFormat format{rate, channel_mask, channels, valid_bits, block_align, kind};
  if (!check_mix_format(format)) return std::unexpected(CaptureError::invalid("mix_format"));
  return format;
}

std::uint64_t requested_buffer_duration(const MixFormat& format) {
  const std::uint64_t frames =
      std::min<std::uint64_t>(419430 / std::max<std::uint16_t>(format.block_align, 1), format.sample_rate);
  return frames * 10'000'000 / std::max<std::uint32_t>(format.sample_rate, 1);
}

}  // namespace zuvo::desktop::wasapi_input
