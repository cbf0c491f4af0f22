#pragma once
// Canonical JSON: the one byte form of a value that is signed, digested, tagged or used as key
// derivation input. No whitespace; object members in ascending byte order of their keys; only
// `"` `\` and bytes below 0x20 escaped (\b \t \n \f \r or \u00xx); floats refused with
// "canonical floats unsupported", object keys with a byte >= 0x80 with "non-ASCII canonical
// object key" (both Schema errors). Pure and thread-safe.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/sync/sync_error.h"

namespace zuvo::core::sync {

// Appends the canonical form of `value` to `buffer` (not cleared first; partial on failure).
SyncStatus write_canonical_json(const nlohmann::json& value, std::string& buffer);

// The canonical bytes of `value`.
SyncResult<std::string> canonical_json_bytes(const nlohmann::json& value);

}  // namespace zuvo::core::sync
