#pragma once
// Who the hub is to the shell: identifier, product name and version.

#include <string_view>

namespace zuvo::hub::context {

inline constexpr std::string_view kAppIdentifier = "com.kemulan.zuvo";
inline constexpr std::string_view kProductName = "Zuvo";
inline constexpr std::string_view kAppVersion = "0.11.51";

}  // namespace zuvo::hub::context
