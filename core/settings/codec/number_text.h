#pragma once
// Number text: the settings code keeps numbers as text and converts only when a
// caller asks. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::core::settings::codec {

// Shortest text that reads back as `x`: plain decimals for decimal exponents -4
// to 16 (0.0001, 123.45, 1200), else "d.dddE+n" (1E+21, -2.5E-5). Non-finite
// values give "NaN", "Infinity", "-Infinity", which are not JSON numbers: a
// caller that may hold one decides before storing it.
std::string json_number_text_from_f64(double x);

// Decimal digits with a leading "-" for negatives.
std::string json_number_text_from_i64(std::int64_t n);
std::string decimal_text_u64(std::uint64_t n);

// `text` read as the nearest double. Text outside the JSON number grammar, or a
// magnitude beyond the largest double, gives nullopt; a magnitude below the
// smallest gives zero.
std::optional<double> json_number_as_f64(std::string_view text);

}  // namespace zuvo::core::settings::codec
