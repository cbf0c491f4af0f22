#pragma once
// Fixed names of the platform views: the insights tab and chart mode, the period of insights and
// of the leaderboard, and the tone of a developer-page timing row. Each is written as the JSON
// string of its name (a record field of the type writes the member).

#include <array>
#include <cstdint>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::hub::platform {

enum class InsightsTab : std::uint8_t { overview, trends };
enum class InsightsMode : std::uint8_t { graph, heat_map };
enum class Period : std::uint8_t { week, month, all };
enum class ToneKind : std::uint8_t { typing, other };

}  // namespace zuvo::hub::platform

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::platform::InsightsTab> {
  static constexpr std::array<std::string_view, 2> spellings = {"overview", "trends"};
};
template <>
struct EnumTraits<hub::platform::InsightsMode> {
  static constexpr std::array<std::string_view, 2> spellings = {"graph", "heat_map"};
};
template <>
struct EnumTraits<hub::platform::Period> {
  static constexpr std::array<std::string_view, 3> spellings = {"week", "month", "all"};
};
template <>
struct EnumTraits<hub::platform::ToneKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"typing", "other"};
};

}  // namespace zuvo::base::codec
