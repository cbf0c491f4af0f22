#pragma once
// Pieces of the JSON grammar shared by the document reader and the strict
// validator. Internal to the codec.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core/settings/codec/json_error.h"

namespace zuvo::core::settings::codec::detail {

inline bool is_json_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline std::size_t skip_whitespace(std::string_view in, std::size_t pos) {
  while (pos < in.size() && is_json_whitespace(in[pos])) ++pos;
  return pos;
}

inline std::unexpected<JsonError> malformed(JsonErrorCode code) {
  return std::unexpected(JsonError{false, code});
}
inline std::unexpected<JsonError> limit_hit(JsonErrorCode code) {
  return std::unexpected(JsonError{true, code});
}

// Length of the well-formed UTF-8 sequence (RFC 3629) starting at `pos`, or 0
// when the bytes there are not one (overlong, surrogate, above U+10FFFF, cut short).
std::size_t utf8_sequence_length(std::string_view in, std::size_t pos);

bool is_valid_utf8(std::string_view in);

void append_utf8(std::string& out, char32_t cp);

// A number starting at `pos` (a "-" or a digit); returns the position after its last digit.
std::expected<std::size_t, JsonError> scan_number(std::string_view in, std::size_t pos);

// Checks a literal (true, false, null) starting at `pos`; returns the position after it.
std::expected<std::size_t, JsonError> scan_literal(std::string_view in, std::size_t pos,
                                                   std::string_view word);

// An escape whose backslash is at `pos - 1`; appends the decoded character to
// `out` and returns the position after the escape (after both halves of a pair).
std::expected<std::size_t, JsonError> decode_escape(std::string_view in, std::size_t pos,
                                                    std::string& out);

}  // namespace zuvo::core::settings::codec::detail
