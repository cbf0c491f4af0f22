#pragma once
// SHA-256 of UTF-8 text, in the hexadecimal forms that sign-in names files and markers with.
// Pure and thread-safe.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuvo::desktop::identity {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// 64 hexadecimal characters, lower-case unless `upper`.
std::string sha256_hex(std::string_view bytes, bool upper = false);

}  // namespace zuvo::desktop::identity
