#include "desktop/wasapi_input/platform_text.h"

#include <algorithm>

#include "base/utf.h"

namespace zuvo::desktop::wasapi_input {

CaptureResult<std::string> read_platform_text(const os::PlatformText& text, TextUse use) {
  if (!text) return std::unexpected(CaptureError::invalid("null_text"));
  constexpr std::size_t kMaxUnits = 4097;  // 4096 units and the NUL
  const auto window = std::min(text->size(), kMaxUnits);
  const auto end = std::find(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(window), u'\0');
  if (end == text->begin() + static_cast<std::ptrdiff_t>(window)) {
    return std::unexpected(CaptureError::invalid("text_bound"));
  }
  auto utf8 = base::utf16_to_utf8(std::u16string_view(text->data(), static_cast<std::size_t>(end - text->begin())));
  if (!utf8) return std::unexpected(CaptureError::invalid("utf16"));
  if (use == TextUse::endpoint_id && utf8->empty()) {
    return std::unexpected(CaptureError::invalid("endpoint_id"));
  }
  return std::move(*utf8);
}

CaptureResult<std::string> read_endpoint_id(os::AudioDevice& device) {
  auto id = device.id();
  if (!id) return std::unexpected(CaptureError::os("get_endpoint_id", id.error().code));
  return read_platform_text(*id, TextUse::endpoint_id);
}

}  // namespace zuvo::desktop::wasapi_input
