#pragma once
// `StageState`: the state of one stage of a capture part (its `upload`), with its JSON spellings
// in variant order, read and written by the record codec's enumeration rule.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::core::meetings::recording {

enum class StageState : std::uint8_t {
  pending,
  submitted,
  running,
  succeeded,
  retryable_failed,
  terminal_failed,
  cancelled,
  skipped,
};

}  // namespace zuvo::core::meetings::recording

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::meetings::recording::StageState> {
  static constexpr std::array<std::string_view, 8> spellings = {"pending",          "submitted",       "running",
                                                                "succeeded",        "retryable_failed", "terminal_failed",
                                                                "cancelled",        "skipped"};
};

}  // namespace zuvo::base::codec
