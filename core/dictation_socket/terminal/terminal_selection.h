#pragma once
// The terminal of an online take: for each realtime control message, what it means for the take
// (a readiness report, a partial, the selected terminal, an error that does not end the take, or
// a refusal). Exactly one terminal is selected per take and kept in its socket state. Pure; the
// state belongs to one take and is changed by one caller at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/dictation_socket/terminal/control_message.h"

namespace zuvo::core::dictation_socket {

// Cleanup details of a final message; each kept only when well-formed.
struct CleanupReport {
  std::optional<std::uint64_t> status;         // "cleanupStatus"
  std::optional<std::uint64_t> elapsed_ms;     // "cleanupMs"
  std::optional<std::uint64_t> request_count;  // "cleanupRequestCount"
  std::optional<std::string> reason;           // "cleanupReason"
  std::optional<std::string> error_type;       // "cleanupErrorType"
  std::optional<std::string> source;           // "cleanupSource"
  std::optional<std::string> outcome;          // "cleanupOutcome"
  std::optional<std::string> model;            // "cleanupModel"
  std::optional<std::string> provider;         // "cleanupProvider"
  std::optional<std::string> fallback_reason;  // "cleanupFallbackReason"
  std::optional<std::string> recognition_provider;  // "provider"
  bool provider_fallback = false;                   // "cleanupProviderFallback"
  friend bool operator==(const CleanupReport&, const CleanupReport&) = default;
};

// Texts as read_code_text keeps them; numbers finite from 0 to 1e9, truncated.
CleanupReport read_cleanup_report(const nlohmann::json& object);

struct SocketTerminal {
  CleanupReport cleanup;
  std::optional<std::string> text;  // the final text; none for errors
  std::optional<std::string> code;  // "no_speech" for an empty final; the error code for errors
  std::optional<std::string> raw_transcript;
  std::optional<std::string> cleanup_reason_text;  // "cleanupReason" as sent
  std::string kind;  // "ok", or "error", "transient", "rate_limited", "too_large", "unauthorized", "forbidden"
  bool auth_failure = false;
  bool cleanup_pending = false;
  bool awaits_receipt = false;
  bool cleanup_accepted = false;
  bool cleanup_applied = false;
  bool original_missing = false;
  // Finals: 0 text, 1 empty, 2 empty and declared deterministic. Errors: the error class.
  std::uint8_t terminal_class = 0;
  friend bool operator==(const SocketTerminal&, const SocketTerminal&) = default;
};

struct SocketTakeState {
  std::optional<std::uint64_t> expected_style_version;
  std::optional<nlohmann::json> backend_override;
  bool cleanup_requested = false;
  bool custom_style_requested = false;
  std::optional<std::string> snapshot_text;  // set once, by the first final snapshot after the stop
  std::optional<SocketTerminal> terminal;    // none until one is selected
};

// Whether the hub has sent its stop when the message arrives.
enum class StopState : std::uint8_t { not_sent = 0, sent = 1, order_unknown = 2 };

namespace selection {
// "terminal_already_selected", "not_take_terminal", "final_before_stop", "stop_order_unknown".
struct Refused {
  std::string_view code;
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct Ready {
  bool cleanup_accepted = false;
  bool cleanup_pending = false;
  std::optional<std::uint32_t> terminal_budget_ms;     // kept from 500 to 30000
  std::optional<std::uint32_t> recognition_budget_ms;  // kept from 1 to 10000
  friend bool operator==(const Ready&, const Ready&) = default;
};
struct Partial {
  bool stored = false;  // the text became the state's snapshot
  std::string confirmed_prefix;
  std::string volatile_tail;
  friend bool operator==(const Partial&, const Partial&) = default;
};
// Selected and stored in the state.
struct Selected {
  SocketTerminal terminal;
  friend bool operator==(const Selected&, const Selected&) = default;
};
// An error that does not end the take; the state is unchanged.
struct Failure {
  SocketTerminal terminal;
  friend bool operator==(const Failure&, const Failure&) = default;
};
}  // namespace selection

using TerminalSelection =
    std::variant<selection::Refused, selection::Ready, selection::Partial, selection::Selected, selection::Failure>;

// Judges one message for the take; may store a snapshot text or the selected terminal.
TerminalSelection select_take_terminal(SocketTakeState& state, const SocketMessage& message, StopState stop);

// Stores a copy of the terminal (replacing any) and answers it as selected.
TerminalSelection commit_terminal(SocketTakeState& state, const SocketTerminal& terminal);

// The phone link's final: a fresh state (cleanup requested unless the level is "off", custom
// style requested when a version is expected), judged with the stop sent; the terminal when a
// final message selects one, else none.
std::optional<SocketTerminal> select_final_terminal_for_link(std::string_view cleanup_level,
                                                             std::optional<std::uint64_t> expected_style_version,
                                                             std::optional<std::string> snapshot_text,
                                                             const SocketMessage& message);

}  // namespace zuvo::core::dictation_socket
