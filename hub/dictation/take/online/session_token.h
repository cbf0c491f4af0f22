#pragma once
// What the online parts of a take share about the cloud: the session token a take's request
// sends (checked against the account the take belongs to), the realtime address from the
// speech service origin, the clock-skew note of token problems and the breaker class of a
// failed cloud request. Pure except dictation_session_token, which asks its source.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take::online {

// The account a take recorded at its start.
struct TakeIdentity {
  std::string user_id;
  std::uint64_t account_epoch = 0;
};

// The signed-in session as the identity layer reports it; no user when nobody is signed in.
struct DictationSession {
  std::optional<std::string> user_id;
  std::uint64_t account_epoch = 0;
};

struct SessionToken {
  base::SecretString token;
  DictationSession identity;
  std::int64_t expires_at = 0;  // Unix seconds
};

// The identity layer as the take asks it. Implementations take their own locks.
class SessionTokenSource {
 public:
  virtual ~SessionTokenSource() = default;
  virtual std::optional<DictationSession> current_session() = 0;
  // service_session_context: the token for `session`; with `force_refresh` a new one.
  virtual std::expected<SessionToken, std::string> service_session_context(const DictationSession& session,
                                                                           bool force_refresh) = 0;
};

// Success when the session has a user whose id and epoch equal the take's; else "not_signed_in".
std::expected<void, std::string> check_session_identity(const TakeIdentity& take,
                                                        const std::optional<DictationSession>& session);

// The token for a take's cloud request, renewed when fewer than 60 s are left (a failed renewal
// keeps the old token). Fails with "not_signed_in" or the source's failure text.
std::expected<SessionToken, std::string> dictation_session_token(const TakeIdentity& take, SessionTokenSource& source,
                                                                 const os::Clock& clock);

// "wss://{host}/v1/realtime" for an "https://" origin (a port is kept, a path dropped), else none.
std::optional<std::string> realtime_socket_url(std::string_view origin);

// The token keeper's status text, plus "; this PC's clock is about N s behind|ahead of the
// sign-in server's" when the known offset is 5 s or more either way.
std::string clock_skew_text(std::string_view keeper_status, std::optional<double> clock_offset_seconds);

// A failed cloud request: an HTTP status, or a transport failure text ("timeout", "connect", ...).
struct RequestFailure {
  std::optional<int> status;
  std::string transport;
};
// The breaker's outcome code: 0 success, 2 and 3 counted failures, 4, 7, 8 neutral, 255 unclassified.
std::uint8_t classify_request_failure(const RequestFailure& failure);

}  // namespace zuvo::hub::dictation::take::online
