#pragma once
// The content-security policy of the pages the shell serves from the
// compiled-in front end.

#include <span>
#include <string>
#include <string_view>

namespace zuvo::hub::context {

// Scripts only from the front end itself (and by hash); the page talks to the
// native side over the shell's bridge and plays media from "zuvo-media".
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; "
    "font-src 'self' data:; "
    "media-src 'self' blob: zuvo-media: http://zuvo-media.localhost https://zuvo-media.localhost; "
    "connect-src 'self' ipc: http://ipc.localhost; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "form-action 'self'; "
    "frame-ancestors 'none'";

// The policy with `hashes` appended to its script-src directive (matched by
// name, case-insensitively); unchanged when it has none.
std::string policy_with_page_hashes(std::string_view policy,
                                    std::span<const std::string_view> hashes);

}  // namespace zuvo::hub::context
