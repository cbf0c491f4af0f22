#pragma once
// The small named values that several hub records carry, each a closed set of names read from a
// JSON string or a one-member object {"name": null} by the record codec's enumeration rule and
// written as the name. A value is its ordinal, the position of its name below; the order is
// visible in the "unknown variant" messages. Pure and thread-safe.

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"

namespace zuvo::core::records {

// The library scope picked for the dictation history.
enum class LibraryScope : std::uint8_t { all, this_device, library };
// The calendar service of a calendar feed entry.
enum class Toolkit : std::uint8_t { googlecalendar, outlook };
// What the calendar feed reports for one calendar.
enum class Status : std::uint8_t { ok, failed };
// The leaderboard period.
enum class Period : std::uint8_t { week, month, all };

// A bare name handed over without JSON around it (the history store's scope): exact,
// case-sensitive match, or "unknown variant `T`, expected one of `all`, `this_device`, `library`".
base::codec::CodecResult<LibraryScope> library_scope_from_name(std::string_view name);

// A parsed JSON value: the name as a string or {"name": null}.
base::codec::CodecResult<Period> period_from_json_value(const nlohmann::json& value);

// The same matching step for any enumeration with spellings: exact name or the unknown-variant
// error listing the names in ordinal order.
template <base::codec::SpelledEnum E>
base::codec::CodecResult<E> match_name(std::string_view name) {
  const auto& spec = base::codec::enum_spec<E>();
  for (std::size_t i = 0; i < spec.spellings.size(); ++i) {
    if (spec.spellings[i] == name) return static_cast<E>(i);
  }
  return std::unexpected(base::codec::JsonError{base::codec::msg::unknown_variant(name, spec.listed)});
}

}  // namespace zuvo::core::records

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::records::LibraryScope> {
  static constexpr std::array<std::string_view, 3> spellings = {"all", "this_device", "library"};
};
template <>
struct EnumTraits<core::records::Toolkit> {
  static constexpr std::array<std::string_view, 2> spellings = {"googlecalendar", "outlook"};
};
template <>
struct EnumTraits<core::records::Status> {
  static constexpr std::array<std::string_view, 2> spellings = {"ok", "failed"};
};
template <>
struct EnumTraits<core::records::Period> {
  static constexpr std::array<std::string_view, 3> spellings = {"week", "month", "all"};
};

}  // namespace zuvo::base::codec
