#pragma once
// Sync records that the hub's account-sync code handles as JSON values rather than text: the
// device `Grant`, the account binding's scope fields, and the steps of pending account actions as
// their names. Object members come out in key order when such a value is written as text. Pure
// and thread-safe.

#include <nlohmann/json_fwd.hpp>

#include "base/codec/json_error.h"
#include "core/sync/command_tags.h"
#include "core/sync/grant/grant.h"
#include "core/sync/records/binding.h"

namespace zuvo::hub::platform {

// The grant's seven members, counters as canonical decimal strings. Cannot fail: a Counter never
// exceeds 2^63-1 (an overflowing value is refused where the Counter is made, by `counter_new`).
nlohmann::json json_write_grant(const core::sync::Grant& grant);

// Reads a grant back: exactly the seven keys (any other is refused with the unknown-field error
// listing them), counters as canonical decimal strings.
base::codec::CodecResult<core::sync::Grant> read_grant(const nlohmann::json& value);

// {"environment", "account", "domain"} of the binding.
nlohmann::json json_write_scope_fields(const core::sync::Binding& binding);

// The step of a pending account reset, fresh recovery or key rotation.
using ResetAction = core::sync::ResetCommandTag;
using FreshRecoveryAction = core::sync::FreshRecoveryCommandTag;
using RotationAction = core::sync::RotationCommandTag;

// The step's name as a JSON string ("commit", "prove", "current-bundle").
nlohmann::json action_to_json(ResetAction step);
nlohmann::json action_to_json(FreshRecoveryAction step);
nlohmann::json action_to_json(RotationAction step);

}  // namespace zuvo::hub::platform
