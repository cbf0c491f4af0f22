#include "dictation-runtime/dictation_socket_control/socket_effect_executor.h"

#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "base/net/header_rules.h"
#include "dictation-runtime/dictation_socket_control/session_reports.h"

namespace zuvo::dictation_runtime {
namespace {

namespace ds = desktop::dictation_socket;

void claim_standby_effect(RealtimeSession& s, const effect::RequestCredential& e, std::uint64_t id) {
  const ds::StandbyTakeKey key = standby_key_of(e.binding);
  const std::string& binding = e.host_origin;
  const std::uint64_t minimum = e.last_credential_sequence;
  bool claimable = s.handles.standby_slot != nullptr;
  if (claimable && s.line) {
    const auto generation = ds::current_standby_generation(*s.handles.standby_slot);
    claimable = generation && !(s.claimed_generation && *s.claimed_generation >= *generation);
  }
  if (claimable) claimable = ds::standby_matches(*s.handles.standby_slot, key, binding);
  if (claimable) {
    claim_and_report(s, key, binding, minimum, id);
    return;
  }
  // Park until the slot's owner brings a line or the wait runs out.
  settle_pending_claim(s, true);
  if (s.handles.standby_slot) ds::wake_standby_owner(*s.handles.standby_slot);
  s.standby_wanted->store(!s.line.has_value());
  s.pending_claim = PendingClaim{binding, key, minimum, s.settings.clock->monotonic_now() + kStandbyClaimWait, id};
}

std::uint8_t io_class_of(const base::net::WebSocketFailure& failure) {
  if (failure.error.code == "tls") return 2;
  if (failure.error.code == "offline" || failure.error.code == "timed_out") return 0;
  return 3;
}

void connect_effect(RealtimeSession& s, const effect::OpenSocket& e, std::uint64_t id) {
  const auto ended = [&](TransportFailureReport report) { report_result(s, id, result::TransportFailure{report}); };
  if (s.line) return ended(line_ended_report(std::nullopt, false));
  // The upgrade carries the session token: never over a line without TLS.
  if (!std::string_view(e.url).starts_with("wss://")) return ended(line_ended_report(std::nullopt, false));

  std::map<std::string, std::string> headers;  // in name order
  headers.emplace("Authorization", std::string(e.authorization.view()));
  if (e.build_channel) headers.emplace("Zuvo-Build-Channel", *e.build_channel);
  base::net::WebSocketOptions options;
  for (auto& [name, value] : headers) {
    if (!base::net::is_http_token(name) || !base::net::is_header_value_allowed(value)) {
      return ended(line_ended_report(std::nullopt, false));
    }
    options.headers.emplace_back(name, std::move(value));
  }
  options.extra_ca_pem = s.settings.extra_ca_pem;
  if (s.connect_timeout) {
    options.connect_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(*s.connect_timeout);
  }
  auto opened = base::net::WebSocketClient::connect(e.url, options);
  if (!opened) {
    const base::net::WebSocketFailure& failure = opened.error();
    if (failure.error.code == "upgrade_refused" && failure.upgrade_status >= 100 && failure.upgrade_status <= 599) {
      return ended(upgrade_refused_report(static_cast<std::uint16_t>(failure.upgrade_status)));
    }
    return ended(open_failure_report(io_class_of(failure)));
  }
  s.line.reset();
  s.line.emplace(OpenLine{std::move(*opened), id});
  report_result(s, id, result::Connected{}, false);
}

void send_text_effect(RealtimeSession& s, const effect::SendPing& e, std::uint64_t id) {
  if (!s.line) return report_result(s, id, result::Other{});
  auto sent = s.line->client.send_text(e.text);
  report_result(s, id, sent ? EffectResult(result::Sent{}) : EffectResult(result::Other{}));
}

void read_pcm_effect(RealtimeSession& s, const effect::SendAudio& e, std::uint64_t id) {
  if (!s.current_take || !s.take_spool || !(*s.current_take == e.take)) return report_result(s, id, result::Other{});
  if (e.offset > SIZE_MAX || e.length > SIZE_MAX) return report_result(s, id, result::Other{});
  auto bytes = s.take_spool->read_window(static_cast<std::size_t>(e.offset), static_cast<std::size_t>(e.length));
  if (!bytes) return report_result(s, id, result::Other{});
  report_result(s, id, result::AudioAdmitted{e.offset, e.length, std::move(*bytes)});
}

void perform(RealtimeSession& s, ControlEffect& effect) {
  const std::uint64_t id = effect.id;
  std::visit(
      [&](auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, effect::ResolveSession>) {
          report_result(s, id, result::SessionAnswer{true, e.binding, e.interactive});
        } else if constexpr (std::is_same_v<T, effect::RequestCredential>) {
          claim_standby_effect(s, e, id);
        } else if constexpr (std::is_same_v<T, effect::OpenSocket>) {
          connect_effect(s, e, id);
        } else if constexpr (std::is_same_v<T, effect::SendPing>) {
          send_text_effect(s, e, id);
        } else if constexpr (std::is_same_v<T, effect::SendCredential>) {
          // Not served on this line: the credential travels in the upgrade request.
          report_result(s, id, result::Other{});
        } else if constexpr (std::is_same_v<T, effect::AttachTake>) {
          const bool written = s.handles.take_host && s.handles.take_host->write_admission(e);
          report_result(s, id, result::Done{written});
        } else if constexpr (std::is_same_v<T, effect::RecordAdmission>) {
          const bool written = s.handles.take_host && s.handles.take_host->write_ticket(e);
          report_result(s, id, result::Done{written});
        } else if constexpr (std::is_same_v<T, effect::SendAudio>) {
          read_pcm_effect(s, e, id);
        } else {
          if (s.handles.take_host) s.handles.take_host->hand_over(e);
          report_result(s, id, result::Done{true});
        }
      },
      effect.data);
}

}  // namespace

void run_socket_effects(EffectBatch batch, RealtimeSession& s) {
  for (const EffectNotice& close : batch.closes) {
    if (close.kind != 0) continue;
    if (s.line && s.line->connection_id == close.id) {
      close_line(s, true);
    } else if (s.pending_claim && s.pending_claim->connection_id == close.id) {
      settle_pending_claim(s, true);
    }
  }
  for (ControlEffect& effect : batch.effects) perform(s, effect);
}

}  // namespace zuvo::dictation_runtime
