#pragma once
// The settings document reader: exactly RFC 8259 over UTF-8 (no byte order
// mark, comments, trailing commas, NaN or Infinity), numbers kept as their text,
// members kept in order with duplicates. Pure and thread-safe.

#include <cstddef>
#include <expected>
#include <string_view>

#include "core/settings/codec/json_error.h"
#include "core/settings/codec/settings_value.h"

namespace zuvo::core::settings::codec {

// Reads one value surrounded only by whitespace. Refuses more than `max_bytes`
// bytes (document_bytes, a limit) before looking at anything else, and
// containers nested deeper than 64 levels (depth, a limit).
std::expected<SettingsValue, JsonError> read_json_document(std::string_view bytes,
                                                           std::size_t max_bytes);

// read_json_document with the settings limit of 262,144 bytes.
std::expected<SettingsValue, JsonError> read_settings_json(std::string_view bytes);

}  // namespace zuvo::core::settings::codec
