#include "dictation-runtime/dictation_socket_control/session_reports.h"

#include <cmath>
#include <limits>
#include <utility>

#include "dictation-runtime/dictation_socket_send/send_owner_writer.h"

namespace zuvo::dictation_runtime {
namespace {

namespace ds = desktop::dictation_socket;

constexpr std::chrono::milliseconds kCloseWait{500};

const os::Clock& clock_of(const RealtimeSession& s) { return *s.settings.clock; }

// The line is gone for the outbox: both marks, in order.
void tell_outbox_line_gone(RealtimeSession& s) {
  transport_ended(*s.handles.outbox);
  (void)confirm_transport_ended(*s.handles.outbox);
}

EffectResult claim_result(const ds::StandbyClaim& claim) {
  if (claim.outcome == ds::StandbyClaim::Outcome::refused) return result::Other{};
  result::Credential credential;
  credential.binding = binding_of(claim.take_key);
  credential.origin = claim.binding;
  credential.sequence = claim.generation;
  credential.token = claim.token;
  if (claim.outcome == ds::StandbyClaim::Outcome::claimed_with_deadline) {
    const double left = std::max(0.0, std::floor(claim.seconds_left));
    credential.lifetime_seconds = left >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : static_cast<std::uint64_t>(left);
  }
  return credential;
}

// The claim through the slot; a session without a slot is refused like an empty slot.
ds::StandbyClaim claim_from_slot(RealtimeSession& s, const ds::StandbyTakeKey& key, std::string_view binding,
                                 std::uint64_t minimum_generation) {
  if (!s.handles.standby_slot) {
    ds::StandbyClaim refused;
    return refused;
  }
  ds::StandbyClaim claim = ds::claim_standby(*s.handles.standby_slot, key, binding, minimum_generation);
  if (claim.outcome != ds::StandbyClaim::Outcome::refused) s.claimed_generation = claim.generation;
  return claim;
}

}  // namespace

ds::StandbyTakeKey standby_key_of(const SessionBinding& binding) {
  ds::StandbyTakeKey key;
  if (binding.account) {
    key.account = binding.account->environment;
    key.scope = binding.account->backend_subject;
  }
  key.id = binding.subject_digest;
  key.generation = binding.account_epoch;
  return key;
}

SessionBinding binding_of(const ds::StandbyTakeKey& key) {
  SessionBinding binding;
  if (key.account) binding.account = SessionAccount{*key.account, key.scope};
  binding.subject_digest = key.id;
  binding.account_epoch = key.generation;
  return binding;
}

ObserveAnswer report_and_queue(RealtimeSession& s, ControlEvent input) {
  ObserveAnswer answer = s.handles.control->observe(std::move(input));
  if (answer.batch) s.batches.push_back(std::move(*answer.batch));
  answer.batch.reset();
  return answer;
}

void report_result(RealtimeSession& s, std::uint64_t id, EffectResult result, bool final) {
  report_and_queue(s, event::EffectResult{id, std::move(result), final});
}

TransportFailureReport line_ended_report(std::optional<std::uint16_t> close_code, bool closed_here) {
  TransportFailureReport report;
  if (close_code && *close_code >= 1000 && *close_code <= 4999) {
    report.close_code_present = true;
    report.close_code = *close_code;
  }
  report.cancelled = closed_here;
  return report;
}

TransportFailureReport upgrade_refused_report(std::uint16_t status) {
  TransportFailureReport report;
  if (status >= 100 && status <= 599) {
    report.status_present = true;
    report.status = status;
  }
  return report;
}

TransportFailureReport open_failure_report(std::uint8_t io_class) {
  TransportFailureReport report;
  report.kind = kIoFailureKind;
  report.io_class = io_class;
  return report;
}

void report_line_ended(RealtimeSession& s, std::optional<std::uint16_t> close_code) {
  if (!s.line) return;
  std::optional<OpenLine> line = std::exchange(s.line, std::nullopt);
  report_result(s, line->connection_id, result::TransportFailure{line_ended_report(close_code, false)});
  tell_outbox_line_gone(s);
}

void close_line(RealtimeSession& s, bool closed_here) {
  if (!s.line) return;
  std::optional<OpenLine> line = std::exchange(s.line, std::nullopt);
  line->client.close(1000, {}, kCloseWait);
  report_result(s, line->connection_id, result::TransportFailure{line_ended_report(1000, closed_here)});
  tell_outbox_line_gone(s);
}

void settle_pending_claim(RealtimeSession& s, bool force) {
  if (!s.pending_claim) return;
  if (force) {
    const std::uint64_t id = s.pending_claim->connection_id;
    s.pending_claim.reset();
    s.standby_wanted->store(false);
    report_result(s, id, result::Other{});
    return;
  }
  const PendingClaim& claim = *s.pending_claim;
  bool ready = false;
  if (s.handles.standby_slot) {
    const auto generation = ds::current_standby_generation(*s.handles.standby_slot);
    ready = generation && (!s.claimed_generation || *generation > *s.claimed_generation) &&
            ds::standby_matches(*s.handles.standby_slot, claim.take_key, claim.binding);
  }
  if (!ready && clock_of(s).monotonic_now() < claim.deadline) return;

  const bool matched =
      s.handles.standby_slot && ds::standby_matches(*s.handles.standby_slot, claim.take_key, claim.binding);
  PendingClaim taken = std::move(*s.pending_claim);
  s.pending_claim.reset();
  const bool was_wanted = s.standby_wanted->exchange(false);
  if (matched && was_wanted) s.liveness->note_sign_of_life(clock_of(s).monotonic_now());
  const ds::StandbyClaim record = claim_from_slot(s, taken.take_key, taken.binding, taken.minimum_generation);
  report_result(s, taken.connection_id, claim_result(record));
}

void claim_and_report(RealtimeSession& s, const ds::StandbyTakeKey& take_key, std::string_view binding,
                      std::uint64_t minimum_generation, std::uint64_t connection_id) {
  const ds::StandbyClaim record = claim_from_slot(s, take_key, binding, minimum_generation);
  report_result(s, connection_id, claim_result(record));
}

void report_spool_growth(RealtimeSession& s) {
  if (!s.current_take || !s.take_spool) return;
  const std::uint64_t length = s.take_spool->byte_length();
  if (length <= s.reported_spool_length) return;
  s.reported_spool_length = length;
  report_and_queue(s, event::SpoolProgress{*s.current_take, length});
}

void relay_received_message(RealtimeSession& s, std::string bytes) {
  if (!s.line) return;
  const std::uint64_t number = ++s.received_messages;
  const std::uint64_t connection = s.line->connection_id;
  const bool audio_sent = send_owner_status(*s.handles.outbox).handed_audio_bytes != 0;
  // The flag byte: bit 0 the stop text went out, bit 1 audio went out.
  const std::uint8_t flag = static_cast<std::uint8_t>((s.kind2_text_sent ? 1 : 0) | (audio_sent ? 2 : 0));
  const ObserveAnswer arriving = report_and_queue(s, event::MessageAvailable{connection, number, flag});
  report_and_queue(s, event::ServerMessage{connection, arriving.wants_number ? number : 0, std::move(bytes)});
}

void release_latch(SessionLatch& latch) {
  {
    std::lock_guard lock(latch.mutex);
    latch.released = true;
  }
  latch.condition.notify_all();
}

}  // namespace zuvo::dictation_runtime
