#pragma once
// `ReplacedRecording`: the recording asset that an upload replaces. Read from an object (unknown
// keys refused) or the array of its two values; written as an object. Pure value.

#include <string>
#include <string_view>

#include "base/codec/codec.h"
#include "core/sync/counter.h"

namespace zuvo::core::sync {

struct ReplacedRecording {
  std::string asset_id;
  Counter generation;

  static constexpr std::string_view record_name = "ReplacedRecording";
  static constexpr auto fields = std::tuple{base::codec::field<&ReplacedRecording::asset_id>("asset_id"),
                                            base::codec::field<&ReplacedRecording::generation>("generation")};
  friend bool operator==(const ReplacedRecording&, const ReplacedRecording&) = default;
};

}  // namespace zuvo::core::sync
