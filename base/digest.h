#pragma once
// SHA-256 of bytes, raw or as hexadecimal text. Pure and thread-safe.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuvo::base {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// 64 hexadecimal characters, lower-case unless `upper`.
std::string sha256_hex(std::string_view bytes, bool upper = false);

}  // namespace zuvo::base
