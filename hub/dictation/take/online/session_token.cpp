#include "hub/dictation/take/online/session_token.h"

#include <cmath>
#include <fmt/format.h>

namespace zuvo::hub::dictation::take::online {

std::expected<void, std::string> check_session_identity(const TakeIdentity& take,
                                                        const std::optional<DictationSession>& session) {
  if (!session || !session->user_id || *session->user_id != take.user_id ||
      session->account_epoch != take.account_epoch) {
    return std::unexpected(std::string("not_signed_in"));
  }
  return {};
}

std::expected<SessionToken, std::string> dictation_session_token(const TakeIdentity& take, SessionTokenSource& source,
                                                                 const os::Clock& clock) {
  auto session = source.current_session();
  if (auto checked = check_session_identity(take, session); !checked) return std::unexpected(checked.error());
  auto token = source.service_session_context(*session, false);
  if (!token) return std::unexpected(token.error());
  const std::int64_t now_s = std::max<std::int64_t>(clock.unix_ms_now(), 0) / 1000;
  if (token->expires_at - now_s < 60) {
    if (auto renewed = source.service_session_context(*session, true)) token = std::move(renewed);
  }
  if (auto checked = check_session_identity(take, token->identity); !checked) return std::unexpected(checked.error());
  return std::move(*token);
}

std::optional<std::string> realtime_socket_url(std::string_view origin) {
  constexpr std::string_view kScheme = "https://";
  if (!origin.starts_with(kScheme)) return std::nullopt;
  const std::string_view rest = origin.substr(kScheme.size());
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty()) return std::nullopt;
  return "wss://" + std::string(host) + "/v1/realtime";
}

std::string clock_skew_text(std::string_view keeper_status, std::optional<double> clock_offset_seconds) {
  std::string text(keeper_status);
  if (clock_offset_seconds && std::isfinite(*clock_offset_seconds) && std::fabs(*clock_offset_seconds) >= 5.0) {
    text += fmt::format("; this PC's clock is about {:.0f} s {} the sign-in server's", std::fabs(*clock_offset_seconds),
                        *clock_offset_seconds > 0 ? "behind" : "ahead of");
  }
  return text;
}

std::uint8_t classify_request_failure(const RequestFailure& failure) {
  if (failure.status) {
    const int s = *failure.status;
    if (s >= 200 && s <= 299) return 0;
    if (s == 413) return 7;
    if (s == 429) return 4;
    if (s == 502 || s == 503 || s == 504) return 3;
    return 8;
  }
  const std::string_view t = failure.transport;
  if (t == "timeout") return 2;
  if (t == "connect" || t == "request" || t == "body") return 3;
  if (t == "too_large") return 8;
  return 255;
}

}  // namespace zuvo::hub::dictation::take::online
