#pragma once
// The build channel text from the two values fixed when the hub is built. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::hub::dictation {

// Debug flag on: "development"; no text: "internal"; the ASCII-lowercased text
// when it is "beta", "stable", "developer" or "development"; else "internal".
std::string normalize_build_channel_text(bool debug_build, std::optional<std::string_view> channel_text);

}  // namespace zuvo::hub::dictation
