#include "core/dictation_socket/terminal/terminal_selection.h"

#include <cmath>

#include "core/dictation/cleanup/blanks.h"

namespace zuvo::core::dictation_socket {
namespace {

using dictation::cleanup::trim_blanks;

const nlohmann::json* member(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool bool_member(const nlohmann::json& object, std::string_view name) {
  const auto* v = member(object, name);
  return v && v->is_boolean() && v->get<bool>();
}

const std::string* string_member(const nlohmann::json& object, std::string_view name) {
  const auto* v = member(object, name);
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::optional<std::uint32_t> budget_member(const nlohmann::json& object, std::string_view name, std::uint64_t low,
                                           std::uint64_t high) {
  const auto* v = member(object, name);
  if (!v) return std::nullopt;
  auto n = read_whole_number(*v);
  if (!n.whole || n.value < low || n.value > high) return std::nullopt;
  return static_cast<std::uint32_t>(n.value);
}

std::optional<std::uint64_t> report_number(const nlohmann::json& object, std::string_view name) {
  const auto* v = member(object, name);
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  if (!std::isfinite(d) || d < 0 || d > 1e9) return std::nullopt;
  if (v->is_number_float()) return static_cast<std::uint64_t>(d);
  return v->is_number_unsigned() ? v->get<std::uint64_t>() : static_cast<std::uint64_t>(v->get<std::int64_t>());
}

SocketTerminal error_terminal(std::string code, std::string kind, std::uint8_t cls) {
  SocketTerminal t;
  t.code = std::move(code);
  t.kind = std::move(kind);
  t.terminal_class = cls;
  return t;
}

// The service's error code as the terminal carries it.
std::string error_code_text(std::string_view trimmed) {
  if (trimmed.empty() || trimmed.size() > 64) return "realtime_error";
  for (char c : trimmed) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return "realtime_error";
  }
  return std::string(trimmed);
}

bool one_of(std::string_view text, std::initializer_list<std::string_view> names) {
  for (auto n : names) {
    if (text == n) return true;
  }
  return false;
}

TerminalSelection on_ready(SocketTakeState& state, const nlohmann::json& object) {
  if (state.backend_override) {
    const auto* got = member(object, "backendOverride");
    bool ok = got && got->is_object();
    if (ok) {
      const auto* version = member(*got, "version");
      const auto n = version ? read_whole_number(*version) : WholeNumber{};
      const auto* wanted_backend = member(*state.backend_override, "backend");
      const auto* got_backend = member(*got, "backend");
      ok = n.whole && n.value == 1 &&
           (wanted_backend && got_backend ? *wanted_backend == *got_backend : !wanted_backend && !got_backend);
    }
    if (!ok) return commit_terminal(state, error_terminal("backend_override_mismatch", "error", 12));
  }
  selection::Ready r;
  r.terminal_budget_ms = budget_member(object, "terminalBudgetMs", 500, 30000);
  r.recognition_budget_ms = budget_member(object, "recognitionBudgetMs", 1, 10000);
  r.cleanup_accepted = bool_member(object, "cleanupAccepted");
  r.cleanup_pending = bool_member(object, "cleanupPending");
  return r;
}

TerminalSelection on_partial(SocketTakeState& state, const SocketMessage& message, StopState stop) {
  const auto& object = message.object;
  std::optional<std::string> text;
  if (const auto* prefix = string_member(object, "confirmedPrefix")) {
    const auto* tail = member(object, "volatileTail");
    if (tail) {
      if (tail->is_string()) text = *prefix + tail->get_ref<const std::string&>();
    } else if (!prefix->empty()) {
      text = *prefix;
    }
  }
  selection::Partial p{false, message.confirmed_prefix, message.volatile_tail};
  if (stop == StopState::sent && message.is_final && message.is_snapshot && !state.snapshot_text && text) {
    state.snapshot_text = std::move(text);
    p.stored = true;
  }
  return p;
}

TerminalSelection on_final(SocketTakeState& state, const nlohmann::json& object, StopState stop) {
  if (stop == StopState::not_sent) return selection::Refused{"final_before_stop"};
  if (stop != StopState::sent) return selection::Refused{"stop_order_unknown"};
  const auto* sent_text = string_member(object, "text");
  if (!sent_text) return commit_terminal(state, error_terminal("recovery_bad_response", "error", 14));

  SocketTerminal t;
  const bool empty = trim_blanks(*sent_text).empty();
  t.text = empty ? std::string() : *sent_text;
  t.cleanup_accepted = bool_member(object, "cleanupAccepted");
  t.cleanup_applied = bool_member(object, "cleanupApplied");
  if (state.snapshot_text) {
    t.raw_transcript = state.snapshot_text;
  } else if (!t.cleanup_applied && !empty) {
    t.raw_transcript = t.text;
  }

  const auto* applied_flag = member(object, "cleanupApplied");
  const bool declared_unapplied = applied_flag && applied_flag->is_boolean() && !applied_flag->get<bool>();
  if (!empty && state.cleanup_requested && state.custom_style_requested && !declared_unapplied) {
    const auto* applied = member(object, "applied");
    const auto* version = applied && applied->is_object() ? member(*applied, "customStyleVersion") : nullptr;
    const auto n = version ? read_whole_number(*version) : WholeNumber{};
    const bool ok = n.whole && (n.value == 1 || n.value == 2) &&
                    (!state.expected_style_version || *state.expected_style_version == n.value);
    if (!ok) {
      auto failed = error_terminal("custom_style_unavailable", "error", 14);
      failed.raw_transcript = std::move(t.raw_transcript);
      return commit_terminal(state, failed);
    }
  }

  if (empty) {
    const auto* deterministic = member(object, "deterministicEmpty");
    if (deterministic && deterministic->is_boolean() && deterministic->get<bool>()) {
      t.terminal_class = 2;
    } else {
      t.terminal_class = 1;
      t.code = "no_speech";
    }
  }
  t.cleanup_pending = state.cleanup_requested && !empty && (!t.cleanup_accepted || !t.cleanup_applied);
  const auto* receipt = string_member(object, "receipt");
  t.awaits_receipt = receipt && *receipt == "pending";
  if (const auto* reason = string_member(object, "cleanupReason")) t.cleanup_reason_text = *reason;
  t.cleanup = read_cleanup_report(object);
  t.original_missing = !empty && !t.raw_transcript;
  t.kind = "ok";
  return commit_terminal(state, t);
}

TerminalSelection on_error(SocketTakeState& state, const SocketMessage& message) {
  const auto* error_member = member(message.object, "error");
  if (!message.well_formed || !error_member || !error_object_well_formed(*error_member)) {
    return selection::Refused{"not_take_terminal"};
  }
  const auto& error = *error_member;
  const std::string& raw_type = *string_member(error, "type");
  const std::string& raw_code = *string_member(error, "code");
  const std::string_view type = trim_blanks(raw_type);
  const std::string_view code = trim_blanks(raw_code);
  std::string v = error_code_text(code);

  std::uint8_t cls = 13;
  std::string_view kind = "transient";
  bool ends = false;
  if (type == "forbidden") {
    cls = 3, kind = "forbidden", ends = true;
  } else if (type == "unauthorized") {
    cls = 3, ends = true;
    kind = one_of(code, {"jwks_fetch_failed", "jwks_unreachable"}) ? "transient" : "unauthorized";
  } else if (type == "rate_limited" || type == "too_many_requests") {
    cls = 7, kind = "rate_limited";
  } else if (type == "request_too_large") {
    cls = 4, kind = "too_large";
  } else if (raw_type == "upstream_error" &&
             one_of(raw_code, {"soniox_pcm_only", "groq_not_configured", "workers_ai_not_bound",
                               "soniox_not_configured", "deepgram_not_configured"})) {
    cls = 8, ends = true;
  } else if (type == "organization_policy") {
    cls = 3, ends = true;
    if (one_of(v, {"policy_denied", "server_workflow_capability_missing"})) {
      kind = "forbidden";
    } else if (one_of(v, {"policy_credentials_required", "policy_authentication_required"})) {
      kind = "unauthorized";
    }
  }
  auto t = error_terminal(std::move(v), std::string(kind), cls);
  t.auth_failure = cls == 3;
  if (ends) return commit_terminal(state, t);
  return selection::Failure{std::move(t)};
}

}  // namespace

CleanupReport read_cleanup_report(const nlohmann::json& object) {
  CleanupReport r;
  r.status = report_number(object, "cleanupStatus");
  r.elapsed_ms = report_number(object, "cleanupMs");
  r.request_count = report_number(object, "cleanupRequestCount");
  r.reason = read_code_text(object, "cleanupReason");
  r.error_type = read_code_text(object, "cleanupErrorType");
  r.source = read_code_text(object, "cleanupSource");
  r.outcome = read_code_text(object, "cleanupOutcome");
  r.model = read_code_text(object, "cleanupModel");
  r.provider = read_code_text(object, "cleanupProvider");
  r.fallback_reason = read_code_text(object, "cleanupFallbackReason");
  r.recognition_provider = read_code_text(object, "provider");
  r.provider_fallback = bool_member(object, "cleanupProviderFallback");
  return r;
}

TerminalSelection commit_terminal(SocketTakeState& state, const SocketTerminal& terminal) {
  state.terminal = terminal;
  return selection::Selected{terminal};
}

TerminalSelection select_take_terminal(SocketTakeState& state, const SocketMessage& message, StopState stop) {
  if (state.terminal) return selection::Refused{"terminal_already_selected"};
  switch (message.kind) {
    case ControlKind::ready: return on_ready(state, message.object);
    case ControlKind::partial: return on_partial(state, message, stop);
    case ControlKind::final: return on_final(state, message.object, stop);
    case ControlKind::error: return on_error(state, message);
    case ControlKind::other: break;
  }
  return selection::Refused{"not_take_terminal"};
}

std::optional<SocketTerminal> select_final_terminal_for_link(std::string_view cleanup_level,
                                                             std::optional<std::uint64_t> expected_style_version,
                                                             std::optional<std::string> snapshot_text,
                                                             const SocketMessage& message) {
  if (message.kind != ControlKind::final) return std::nullopt;
  SocketTakeState state;
  state.cleanup_requested = cleanup_level != "off";
  state.custom_style_requested = expected_style_version.has_value();
  state.expected_style_version = expected_style_version;
  state.snapshot_text = std::move(snapshot_text);
  auto result = select_take_terminal(state, message, StopState::sent);
  if (auto* selected = std::get_if<selection::Selected>(&result)) return std::move(selected->terminal);
  return std::nullopt;
}

}  // namespace zuvo::core::dictation_socket
