#pragma once
// Wide text handed over by the platform (endpoint identifiers, friendly names) into UTF-8:
// Invalid "null_text" for a null pointer, "text_bound" without a NUL in the first 4097 units,
// "utf16" for ill-formed UTF-16, and for identifiers "endpoint_id" when empty.

#include <string>

#include "desktop/wasapi_input/capture_types.h"
#include "os/audio/microphones.h"

namespace zuvo::desktop::wasapi_input {

enum class TextUse : std::uint8_t { endpoint_id, name };

CaptureResult<std::string> read_platform_text(const os::PlatformText& text, TextUse use);

// Reads a device's identifier; a failing call gives Os "get_endpoint_id".
CaptureResult<std::string> read_endpoint_id(os::AudioDevice& device);

}  // namespace zuvo::desktop::wasapi_input
