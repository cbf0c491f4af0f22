#pragma once
// The period of the dictation history page (`When`, member `when` of the page request) and the
// page's list filter (`HistoryFilter`). `When` is read only: an object tagged by `kind`, or the
// array form (the kind, then `from` and `to` for a range). Range days are taken as sent; their
// form and order are the history page's business. Pure values.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "hub/dictation/internal_tag/internal_tag.h"

namespace zuvo::hub::dictation {

enum class WhenKind : std::uint8_t { any, today, last7, last30, range };

// A range of local calendar days, "YYYY-MM-DD" as the page sends them.
struct WhenRange {
  std::string from;
  std::string to;
  static constexpr std::string_view record_name = "When::Range";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields =
      std::tuple{base::codec::field<&WhenRange::from>("from"), base::codec::field<&WhenRange::to>("to")};
  friend bool operator==(const WhenRange&, const WhenRange&) = default;
};

struct When {
  using Tag = WhenKind;
  std::variant<Unit, Unit, Unit, Unit, WhenRange> content;  // default: any time
  static constexpr InternalTagSpec internal_tag{"When", "kind"};
  friend bool operator==(const When&, const When&) = default;
};

// Reads `when` from a parsed value; the error is the JSON reader's.
base::codec::CodecResult<When> read_when(const nlohmann::json& value);

// Which rows the history page lists.
enum class HistoryFilter : std::uint8_t { all, favorites, attention };

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::dictation::WhenKind> {
  static constexpr std::array<std::string_view, 5> spellings = {"any", "today", "last7", "last30", "range"};
};

template <>
struct EnumTraits<hub::dictation::HistoryFilter> {
  static constexpr std::array<std::string_view, 3> spellings = {"all", "favorites", "attention"};
};

}  // namespace zuvo::base::codec
