#pragma once
// What a build channel text means for developer-only behaviour. Pure.

#include <optional>
#include <string_view>

namespace zuvo::hub::agent {

enum class BuildChannelKind { developer, beta, release };

// Trimmed, ASCII-lowercased: "canary", "internal", "developer", "development"
// give developer; "beta" gives beta; anything else, or no text, release.
BuildChannelKind build_channel_kind(std::optional<std::string_view> channel_text);

}  // namespace zuvo::hub::agent
