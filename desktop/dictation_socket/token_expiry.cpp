#include "desktop/dictation_socket/token_expiry.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/base64.h"

namespace zuvo::desktop::dictation_socket {

std::optional<std::int64_t> token_expiry(std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto payload = base::base64_decode_to_string(token.substr(first + 1, second - first - 1),
                                               base::Base64Alphabet::url_safe, base::Base64Padding::optional);
  if (!payload) return std::nullopt;
  const auto claims = nlohmann::json::parse(*payload, nullptr, false);
  if (claims.is_discarded() || !claims.is_object()) return std::nullopt;
  const auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) return std::nullopt;
  if (exp->is_number_unsigned()) {
    const auto value = exp->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (exp->is_number_integer()) return exp->get<std::int64_t>();
  const double value = exp->get<double>();
  if (!std::isfinite(value) || std::abs(value) > 9.0e18) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace zuvo::desktop::dictation_socket
