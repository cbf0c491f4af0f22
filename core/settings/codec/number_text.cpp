#include "core/settings/codec/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/settings/codec/json_lexer.h"

namespace zuvo::core::settings::codec {

namespace {

// Decimal exponent of the first non-zero digit of valid JSON number text.
// Only its sign matters to the caller, so a huge exponent saturates.
std::int64_t leading_digit_exponent(std::string_view t) {
  std::size_t pos = t.starts_with('-') ? 1 : 0;
  std::int64_t lead = 0;
  bool found = false;
  std::int64_t int_digits = 0;
  for (; pos < t.size() && t[pos] >= '0' && t[pos] <= '9'; ++pos, ++int_digits) {
    if (!found && t[pos] != '0') {
      found = true;
      lead = int_digits;  // index of the digit within the integer part
    }
  }
  std::int64_t e10 = found ? int_digits - 1 - lead : 0;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    for (std::int64_t j = 0; pos < t.size() && t[pos] >= '0' && t[pos] <= '9'; ++pos, ++j) {
      if (!found && t[pos] != '0') {
        found = true;
        e10 = -(j + 1);
      }
    }
  }
  if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
    ++pos;
    bool negative = false;
    if (t[pos] == '+' || t[pos] == '-') negative = t[pos++] == '-';
    std::int64_t exp = 0;
    for (; pos < t.size(); ++pos) {
      if (exp < 1'000'000'000) exp = exp * 10 + (t[pos] - '0');
    }
    e10 += negative ? -exp : exp;
  }
  return e10;
}

}  // namespace

std::string json_number_text_from_f64(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (x == 0) return std::signbit(x) ? "-0" : "0";

  // Shortest round-trip digits in the form d.ddde±x.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  (void)ec;  // the buffer is large enough for any double
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const bool negative = sci.starts_with('-');
  if (negative) sci.remove_prefix(1);
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  int e = 0;
  std::string_view exp = sci.substr(e_at + 1);
  if (exp.starts_with('+')) exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), e);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return "0";

  std::string out = negative ? "-" : "";
  const int n = static_cast<int>(digits.size());
  if (e >= -4 && e <= 16) {
    if (e < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out += digits;
    } else if (n > e + 1) {
      out += digits.substr(0, static_cast<std::size_t>(e + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(e + 1));
    } else {
      out += digits;
      out.append(static_cast<std::size_t>(e + 1 - n), '0');
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += e < 0 ? "E-" : "E+";
  out += std::to_string(e < 0 ? -e : e);
  return out;
}

std::string json_number_text_from_i64(std::int64_t n) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  return std::string(buf, end);
}

std::string decimal_text_u64(std::uint64_t n) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  return std::string(buf, end);
}

std::optional<double> json_number_as_f64(std::string_view text) {
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
    return std::nullopt;
  }
  auto end = detail::scan_number(text, 0);
  if (!end || *end != text.size()) return std::nullopt;
  double x = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  if (ec == std::errc() && ptr == text.data() + text.size()) return x;
  if (ec == std::errc::result_out_of_range && leading_digit_exponent(text) < 0) {
    return text.starts_with('-') ? -0.0 : 0.0;
  }
  return std::nullopt;
}

}  // namespace zuvo::core::settings::codec
