#pragma once
// What travels on a realtime dictation line: the texts the hub sends (auth, ping, stop), the
// checks on a take's start text, the reading of the service's control messages, the checks on
// the upgrade request, and the labels of refused upgrades. Pure and thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"

namespace zuvo::desktop::dictation_socket {

inline constexpr std::string_view kRealtimePath = "/v1/realtime";
inline constexpr std::string_view kRealtimeProtocol = "zuvo.realtime.v1";
inline constexpr std::string_view kStopMessage = R"({"type":"stop"})";

inline constexpr std::size_t kMaxStartBytes = 131072;
inline constexpr std::size_t kMaxTakeIdBytes = 128;
inline constexpr std::size_t kMaxNonceBytes = 128;
inline constexpr std::size_t kMaxAuthTokenBytes = 65536;
inline constexpr std::size_t kMaxUpgradeTokenBytes = 16377;
inline constexpr std::size_t kMaxControlBytes = 262144;
inline constexpr std::size_t kMaxAudioFrameBytes = 32768;

// Not blank, at most 128 bytes, valid UTF-8, nothing below U+0020 and nothing in U+007F..U+009F.
bool is_valid_nonce(std::string_view nonce);

// {"type":"auth","token":…,"nonce":…}, or "invalid_auth" (token blank or over 65,536 bytes, bad nonce).
base::Result<std::string> build_auth_message(std::string_view token, std::string_view nonce);
// {"type":"ping","nonce":…}, or "invalid_ping".
base::Result<std::string> build_ping_message(std::string_view nonce);

// The upgrade request's header rules: a value holds no byte below 0x20 but tab and no 0x7F.
bool is_valid_header_value(std::string_view value);
// The claimed token of the `Authorization` header: a valid header value, not blank, at most
// 16,377 bytes.
bool is_valid_upgrade_token(std::string_view token);
// "developer", "beta" and "stable" only.
bool is_known_build_channel(std::string_view channel);

// The line's address against the session's host binding: https binding, wss address, no user
// or password in either, equal hosts and equal ports (explicit or the scheme's default).
// Fails with "invalid_host" (binding not a URL), "invalid_target" (address not a URL) or
// "host_binding_mismatch".
base::Status check_host_binding(std::string_view binding, std::string_view address);

// The label of an upgrade the service answered with `status`.
std::string_view upgrade_failure_label(int status, bool cancelled);

// What the control keeps of an accepted start text.
struct StartCheck {
  bool cleanup_on = false;
  bool custom_style = false;
};
// The checks on a take's start text before it is queued. Fails with "invalid_start" (too long,
// not a JSON object, `type` not "start", `takeId` not 1 to 128 bytes or not `take_id`),
// "unsupported_realtime_schema", "invalid_cleanup_level", "invalid_lists",
// "invalid_backend_override" or "invalid_custom_style".
base::Result<StartCheck> check_start_message(std::string_view text, std::string_view take_id,
                                             bool uses_custom_style);

// The `sampleRate` of a start text: a positive integer up to 384,000, else nothing.
std::optional<std::uint32_t> start_sample_rate(std::string_view text);

// The service's control messages.
namespace control {
struct Authenticated {
  std::int64_t expires_at = 0;
  std::optional<std::string> nonce;
};
struct Pong {
  std::optional<std::string> nonce;
  bool authenticated = false;
};
struct Admitted {
  std::optional<std::string> ticket;  // only a well-formed "tkt1." ticket
};
struct Ready {
  std::optional<std::int64_t> terminal_budget_ms;  // only 500 to 30,000
};
struct Partial {
  std::string confirmed_prefix;
  std::string volatile_tail;
  bool is_final = false;
  bool terminal_snapshot = false;
};
struct Final {};
struct Result {};
struct Receipt {
  std::optional<std::string> receipt;  // only a well-formed "rcp1." receipt
};
struct Error {
  bool well_formed = false;  // `error` is an object whose type, code and message are texts
  std::string type;
  std::string code;
  std::string message;
};
struct UsageReportResult {};
struct ReceiptAckResult {};
}  // namespace control

using ServerControl = std::variant<control::Authenticated, control::Pong, control::Admitted, control::Ready,
                                   control::Partial, control::Final, control::Result, control::Receipt,
                                   control::Error, control::UsageReportResult, control::ReceiptAckResult>;

// Reads a received text frame. Fails with "control_too_large", "invalid_control",
// "unknown_control" or "invalid_authenticated".
base::Result<ServerControl> parse_server_control(std::string_view text);

// A service error code as the terminal reader counts it: 1 to 64 of "0"-"9", "_", "a"-"z",
// anything else is "realtime_error".
std::string realtime_error_code(std::string_view code);

}  // namespace zuvo::desktop::dictation_socket
