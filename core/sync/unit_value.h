#pragma once
// The one rule for a value that names one of a fixed set of choices: from a parsed JSON value
// (the spelling as a string, or an object whose single member is the spelling holding null) or
// straight from JSON text at the reader's position. Also the transcript `Timing` quality, whose
// records read it by this rule. Pure and thread-safe.

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"

namespace zuvo::core::sync {

enum class Timing : std::uint8_t { provider, legacy_cue, unknown };

// A parsed value: the choice or the error ("unknown variant …", "invalid value: map, expected
// map with a single key", "invalid type: …, expected unit", "invalid type: …, expected string or
// map"); no position.
template <base::codec::SpelledEnum E>
base::codec::CodecResult<E> read_unit_value(const nlohmann::json& value) {
  return base::codec::read_json_value<E>(value);
}

// JSON text: reads one choice at the reader's position and leaves the reader after it. On
// failure the reader holds the positioned error.
template <base::codec::SpelledEnum E>
bool parse_unit_value(base::codec::JsonReader& r, E& out) {
  return base::codec::Codec<E>::read(r, out);
}

}  // namespace zuvo::core::sync

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::sync::Timing> {
  static constexpr std::array<std::string_view, 3> spellings = {"provider", "legacy_cue", "unknown"};
};

}  // namespace zuvo::base::codec
