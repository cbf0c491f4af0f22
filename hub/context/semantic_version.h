#pragma once
// Semantic versions ("0.11.51", "1.2.3-beta.1+build.5"), parsed strictly.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::hub::context {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty when there is none
  std::string build_metadata;  // empty when there is none
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Fails "invalid_version": missing or extra numbers, leading zeros, empty or
// non-alphanumeric identifiers, numbers beyond 64 bits.
base::Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace zuvo::hub::context
