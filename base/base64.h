#pragma once
// Base64 (RFC 4648) in the standard and the URL-safe alphabet. Decoding is strict: characters of
// the other alphabet, whitespace, misplaced or missing padding and non-zero trailing bits all fail
// with "invalid_base64". Pure and thread-safe.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::base {

enum class Base64Alphabet { standard, url_safe };

enum class Base64Padding {
  required,  // the text length is a multiple of 4, with "=" where needed
  none,      // no "=" at all
  optional,  // either of the above
};

std::string base64_encode(std::span<const std::uint8_t> bytes,
                          Base64Alphabet alphabet = Base64Alphabet::standard, bool pad = true);
std::string base64_encode(std::string_view bytes, Base64Alphabet alphabet = Base64Alphabet::standard,
                          bool pad = true);

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text,
                                                Base64Alphabet alphabet = Base64Alphabet::standard,
                                                Base64Padding padding = Base64Padding::required);
// The same, answering the bytes as a std::string.
Result<std::string> base64_decode_to_string(std::string_view text,
                                            Base64Alphabet alphabet = Base64Alphabet::standard,
                                            Base64Padding padding = Base64Padding::required);

}  // namespace zuvo::base
