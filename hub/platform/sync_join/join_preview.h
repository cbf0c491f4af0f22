#pragma once
// Reading the sync core's preview of a trusted device join: the comparison code must have the one
// shape this PC shows ("sha256-256": 8 groups of 8 lower-case hex digits joined by "-") before it
// is ever displayed. Pure; the caller owns the join state.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zuvo::hub::platform {

// What the join flow keeps from a preview for its confirm step.
struct JoinState {
  std::string attempt_id;
  bool approver = false;  // this PC approves another device (else it is the one joining)
  std::string comparison_code;
};

// True for exactly 71 characters: 8 groups of 8 of 0-9 a-f separated by single "-".
bool is_supported_comparison_code(std::string_view code);

// Checks the reply to "enrollment_trusted_preview_offer" and answers a copy of its `preview`
// object, having stored attempt, role and code in `state`. Fails with "malformed_response" or
// "unsupported_security_comparison", leaving `state` as it was.
base::Result<nlohmann::json> read_join_preview(JoinState& state, const nlohmann::json& reply);

}  // namespace zuvo::hub::platform
