#pragma once
// Reading an engine's options from the create export's JSON value. Members of the wrong type
// count as absent; a value that is no object gives every default. Pure; never fails.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "stt-core/engine/engine_options.h"

namespace zuvo::stt_ffi {

stt_core::engine::EngineOptions read_engine_options(const nlohmann::json& value);
// "immediate", or {"afterMinutes": N} clamped to 2..60; anything else Never.
stt_core::engine::UnloadPolicy parse_unload_policy(const nlohmann::json& value);
// Exact, case-sensitive names; anything else Auto.
stt_core::engine::Accel parse_accel(std::string_view name);

}  // namespace zuvo::stt_ffi
