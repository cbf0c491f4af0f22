#pragma once
// Value checks of the settings registry: whether a JSON value has a registry type, and whether it
// meets a wire-constraint object. Only the enforced members are read; descriptive members
// (`unit`, `encoding`, `catalog` …) are ignored. Pure and thread-safe.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::core::sync::v2::registry {

// "string"/"catalog-id": a string; "boolean": true or false; "integer"/"integer-permille": an
// integer in the signed 64-bit range (no fraction or exponent form); the list types
// ("term-set", "string-list", "shortcut-list", "catalog-id-set", "exact-app-id-set"): an array.
// A leading "optional-" is stripped; null and every other type name match nothing.
bool registry_type_matches(const nlohmann::json& value, std::string_view type);

// True when `value` meets `constraints` (a non-object constrains nothing). Never fails otherwise.
bool check_wire_constraints(const nlohmann::json& value, const nlohmann::json& constraints);

// First subtag 2 or 3 ASCII letters, each further one 2 to 8 ASCII letters or digits, joined by
// "-" (any letter case, any subtag count). Stands for the stored pattern texts.
bool is_language_tag(std::string_view text);

// A zone name of the IANA time-zone database ("Europe/Berlin", "UTC").
bool is_iana_time_zone(std::string_view text);

}  // namespace zuvo::core::sync::v2::registry
