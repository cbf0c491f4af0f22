#pragma once
// Sample buffers the library hands out: each is remembered with its count until it is given
// back. Thread-safe; the registry's lock is held only for one insertion or one removal.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuvo::stt_ffi {

// A new exact-size heap copy of `samples`, registered; never null (an empty result gets a
// placeholder address that must not be read).
std::int16_t* register_sample_buffer(const std::vector<std::int16_t>& samples);

// Frees a registered buffer; null or an unknown address (never handed out, already freed) is
// ignored.
void release_sample_buffer(std::int16_t* buffer);

}  // namespace zuvo::stt_ffi
