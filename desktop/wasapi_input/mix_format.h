#pragma once
// Reading the device's wave-format block (WAVEFORMATEX, possibly WAVEFORMATEXTENSIBLE) into a
// MixFormat, and the endpoint buffer duration the capture layer asks for. Pure functions.

#include <cstdint>
#include <span>

#include "desktop/wasapi_input/capture_types.h"

namespace zuvo::desktop::wasapi_input {

// `block` is the whole format block (its size is 18 + cbSize for a well-formed one). Fails with
// Invalid "mix_format_size", "format_extension", "extensible_size", "subformat", "encoding",
// "float_valid_bits", "byte_rate" or "mix_format", checked in that order.
CaptureResult<MixFormat> read_mix_format(std::span<const std::uint8_t> block);

// In 100 ns units: one second, or the whole frames that fit in 419,430 bytes when less.
// Requires a format accepted by check_mix_format.
std::uint64_t requested_buffer_duration(const MixFormat& format);

}  // namespace zuvo::desktop::wasapi_input
