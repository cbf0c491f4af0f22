#pragma once
// Small JSON operations of the account-sync glue over the sync core's answers: taking a member
// as an object or a text, testing a member against a text, and the failure codes they report.
// Pure; any thread.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zuvo::hub::platform {

// "malformed_response": an answer of the sync core that does not have the expected shape.
base::Error malformed_response_code();

// A copy of the object; "malformed_response" when `value` is null (absent) or not an object.
base::Result<nlohmann::json> json_take_object(const nlohmann::json* value);
// A copy of the text; "malformed_response" when `value` is null (absent) or not a string.
base::Result<std::string> json_take_string(const nlohmann::json* value);
// The member `key` of `object`, or null when `object` is not an object or has no such member.
const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key);
// True only when the member exists, is a string and equals `text` byte for byte.
bool json_map_lookup(const nlohmann::json& object, std::string_view key, std::string_view text);

// `code` when it has 1 to 64 characters of a-z, 0-9 and _; otherwise "failed".
std::string sanitize_failure_code(std::string_view code);

}  // namespace zuvo::hub::platform
