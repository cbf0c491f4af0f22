#pragma once
// The error value of every JSON and record read: a message and, for reads from text, the
// position where reading stopped. Also the builders of the fixed message forms, so that every
// reader spells them the same way. Pure and thread-safe.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace zuvo::base::codec {

struct JsonError {
  std::string message;
  std::size_t line = 0;    // 1-based; 0 when the error has no position (value reads)
  std::size_t column = 0;  // bytes up to and including the offending byte

  bool has_position() const { return line != 0; }
  // "message at line L column C", or the message alone when there is no position.
  std::string text() const;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using CodecResult = std::expected<T, JsonError>;

// Position of byte index `index` of `text` as the messages count it (line from 1, column = bytes
// before `index` on its line).
JsonError positioned(std::string message, std::string_view text, std::size_t index);

namespace msg {

// What was found, as the messages name it.
std::string found_string(std::string_view text);  // string "…" with quotes and controls escaped
std::string found_float(double value);            // floating point `1.5`
std::string found_unsigned(std::uint64_t value);  // integer `5`
std::string found_signed(std::int64_t value);     // integer `-1`
std::string found_bool(bool value);               // boolean `true`

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_field(std::string_view key, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);
// "struct X with M elements" / "struct X with 1 element".
std::string struct_with_elements(std::string_view expecting, std::size_t count);
// "M elements in sequence" / "1 element in sequence".
std::string elements_in_sequence(std::size_t count);

// Decimal text of a double as the messages show it: shortest round-trip digits, no exponent,
// ".0" added to whole values ("5.0", "0.25", "-0.0").
std::string float_display(double value);

inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlChar =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

}  // namespace msg
}  // namespace zuvo::base::codec
