#pragma once
// What the clients accept as header names, header values and methods, so that
// caller-supplied text can never split a request or inject a header.

#include <string_view>

namespace zuvo::base::net {

// True for a non-empty RFC 9110 token (header names and methods).
bool is_http_token(std::string_view text);

// True unless the value holds a control byte other than tab (below 0x20, or 0x7F).
bool is_header_value_allowed(std::string_view value);

}  // namespace zuvo::base::net
