#pragma once
// Unit enumerations of the phone link's records, with their JSON spellings in variant order,
// read and written by the record codec's enumeration rule.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::core::phone {

// The desktop platform named in phone link records read from value trees.
enum class Platform : std::uint8_t { mac, windows };
// `DeviceProfile.platform`: any other string reads as `unknown`, written "unknown".
enum class DevicePlatform : std::uint8_t { ios, android, watchos, unknown };

}  // namespace zuvo::core::phone

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::phone::Platform> {
  static constexpr std::array<std::string_view, 2> spellings = {"mac", "windows"};
};
template <>
struct EnumTraits<core::phone::DevicePlatform> {
  static constexpr std::array<std::string_view, 4> spellings = {"ios", "android", "watchos", "unknown"};
  static constexpr core::phone::DevicePlatform catch_all = core::phone::DevicePlatform::unknown;
};

}  // namespace zuvo::base::codec
