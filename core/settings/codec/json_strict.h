#pragma once
// The strict validator for JSON text that comes from an older settings file:
// the reader's grammar over raw bytes, without building a value, plus UTF-8
// checks inside strings, member-name limits and a duplicate-name refusal.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "core/settings/codec/json_error.h"

namespace zuvo::core::settings::codec {

struct StrictCursor {
  std::string_view input;
  std::size_t position = 0;
  // Sums over the objects open at `position`: each accepted member name adds its
  // decoded length and 1; both are taken off again when its object ends.
  std::uint64_t open_member_bytes = 0;
  std::uint64_t open_member_count = 0;
};

// Validates one value at the cursor (leading whitespace skipped) and leaves the
// cursor after it; what follows is the caller's to check. `depth` is that of the
// value (0 for a top-level value). On a refusal the position is unspecified but
// the counters are as they were.
std::expected<void, JsonError> check_json_strict(StrictCursor& cursor, int depth);

}  // namespace zuvo::core::settings::codec
