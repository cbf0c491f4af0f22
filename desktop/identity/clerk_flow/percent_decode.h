#pragma once
// Pieces of a sign-in callback URL: its base (scheme, host, path) and the decoding of one query
// component. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::identity {

// "%" with two hexadecimal digits becomes that byte; any other "%" stays, and "+" stays "+".
// Nothing when the decoded bytes are not valid UTF-8.
std::optional<std::string> percent_decode_component(std::string_view text);

}  // namespace zuvo::desktop::identity
