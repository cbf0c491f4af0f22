#pragma once
// Unit enumerations of the app-profile and dictation-history records, with their JSON spellings
// in variant order, read and written by the record codec's enumeration rule.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::core::profiles {

// `Saved.scope`: which dictation history the user chose to see.
enum class HistoryScope : std::uint8_t { all, this_device, library };
// `AppEntry.tagLeader`.
enum class TagLeader : std::uint8_t { name, word };
// `AppEntry.source`.
enum class AppEntrySource : std::uint8_t { cursor, windsurf, vscode };

}  // namespace zuvo::core::profiles

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::profiles::HistoryScope> {
  static constexpr std::array<std::string_view, 3> spellings = {"all", "this_device", "library"};
};
template <>
struct EnumTraits<core::profiles::TagLeader> {
  static constexpr std::array<std::string_view, 2> spellings = {"name", "word"};
};
template <>
struct EnumTraits<core::profiles::AppEntrySource> {
  static constexpr std::array<std::string_view, 3> spellings = {"cursor", "windsurf", "vscode"};
};

}  // namespace zuvo::base::codec
