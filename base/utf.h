#pragma once
// UTF-8 and UTF-16 conversions. Strict calls fail with "invalid_utf8" or
// "invalid_utf16"; lossy calls replace each invalid sequence with U+FFFD.
// All functions are pure and thread-safe.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::base {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of one code point (the caller passes a scalar value).
void append_utf8(std::string& out, char32_t cp);

Result<std::u16string> utf8_to_utf16(std::string_view text);
Result<std::string> utf16_to_utf8(std::u16string_view text);

// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);
// Each maximal invalid UTF-8 subpart becomes one U+FFFD.
std::u16string utf8_to_utf16_lossy(std::string_view text);

// Little-endian UTF-16 bytes (as a registry text value holds them): read in pairs, a trailing odd
// byte dropped, invalid sequences replaced by U+FFFD.
std::string utf16le_bytes_to_utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf16le_bytes_to_utf8_lossy(std::string_view bytes);

// Each maximal invalid subpart becomes one U+FFFD (the Unicode-recommended practice).
std::string repair_utf8(std::string_view text);

// ASCII letters compared without case; every other byte must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b);
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

}  // namespace zuvo::base
