#include "dictation-runtime/dictation_socket_control/socket_control.h"

#include <limits>
#include <type_traits>
#include <utility>

#include "dictation-runtime/dictation_socket_control/control_steps.h"

namespace zuvo::dictation_runtime {
namespace {

template <class T>
bool holds(const std::optional<EffectResult>& result) {
  return result.has_value() && std::holds_alternative<T>(*result);
}

bool done_ok(const std::optional<EffectResult>& result) {
  return holds<result::Done>(result) && std::get<result::Done>(*result).ok;
}

void record_reason(ControlRecord& r, std::string_view reason) {
  if (!r.reason) r.reason = reason;
}

void push_notice(ControlRecord& r, std::uint64_t kind, std::uint64_t id) { r.notices.push_back({kind, id}); }

bool cancelled_by_finish(EffectKind kind) {
  switch (kind) {
    case EffectKind::RequestCredential:
    case EffectKind::OpenSocket:
    case EffectKind::SendPing:
    case EffectKind::SendCredential:
    case EffectKind::SendAudio:
      return true;
    default:
      return false;
  }
}

void handle_final(ControlRecord& r, const EffectDescriptor& descriptor,
                  const std::optional<EffectResult>& stored, const ControlNow& now) {
  switch (descriptor.kind) {
    case EffectKind::ResolveSession:
    case EffectKind::RequestCredential:
    case EffectKind::SendCredential:
      detail::handle_setup_result(r, descriptor, stored, now);
      return;
    case EffectKind::OpenSocket:
      finish_control(r, "transport_ended", now);
      return;
    case EffectKind::SendPing:
      if (!holds<result::Sent>(stored)) close_control(r, "effect_refused");
      return;
    case EffectKind::AttachTake:
      if (!done_ok(stored)) {
        close_control(r, "effect_refused");
        return;
      }
      r.attach_confirmed = true;
      detail::run_send_attach(r, now);
      return;
    case EffectKind::RecordAdmission:
      if (!done_ok(stored)) {
        close_control(r, "effect_refused");
        return;
      }
      r.acknowledged_ticket = descriptor.ticket;
      r.acknowledged_receipt = descriptor.receipt;
      return;
    case EffectKind::SendAudio: {
      const auto* admitted = holds<result::AudioAdmitted>(stored) ? &std::get<result::AudioAdmitted>(*stored) : nullptr;
      // Bytes that do not match the range asked for would put a gap or a repeat in the audio.
      if (admitted == nullptr || admitted->offset != descriptor.offset || admitted->length != descriptor.length ||
          admitted->bytes.size() != admitted->length) {
        close_control(r, "effect_refused");
        return;
      }
      if (!admit_audio(*r.send_owner, admitted->bytes)) {
        close_control(r, "pcm_admission_refused");
        return;
      }
      r.admitted_bytes += admitted->length;
      return;
    }
    case EffectKind::DeliverMessage:
      if (descriptor.sequence != 0) push_notice(r, 1, descriptor.sequence);
      return;
  }
}

}  // namespace

EffectKind effect_kind(const EffectData& data) {
  return std::visit(
      [](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, effect::ResolveSession>) return EffectKind::ResolveSession;
        else if constexpr (std::is_same_v<T, effect::RequestCredential>) return EffectKind::RequestCredential;
        else if constexpr (std::is_same_v<T, effect::OpenSocket>) return EffectKind::OpenSocket;
        else if constexpr (std::is_same_v<T, effect::SendPing>) return EffectKind::SendPing;
        else if constexpr (std::is_same_v<T, effect::SendCredential>) return EffectKind::SendCredential;
        else if constexpr (std::is_same_v<T, effect::AttachTake>) return EffectKind::AttachTake;
        else if constexpr (std::is_same_v<T, effect::RecordAdmission>) return EffectKind::RecordAdmission;
        else if constexpr (std::is_same_v<T, effect::SendAudio>) return EffectKind::SendAudio;
        else return EffectKind::DeliverMessage;
      },
      data);
}

ControlRecord::ControlRecord(std::shared_ptr<SendOwner> owner, std::shared_ptr<DriverWake> wake, bool standby_)
    : send_owner(std::move(owner)), driver_wake(std::move(wake)), standby(standby_), interactive(!standby_) {}

std::pair<bool, std::uint64_t> push_effect(ControlRecord& r, EffectDescriptor descriptor, EffectData data) {
  if (r.closed || r.shut_down || (r.finished && descriptor.kind != EffectKind::DeliverMessage)) return {false, 0};
  if (r.effects.size() >= kMaxOutstandingEffects || r.next_effect_id == std::numeric_limits<std::uint64_t>::max()) {
    close_control(r, "effect_capacity");
    return {false, 0};
  }
  const std::uint64_t id = r.next_effect_id++;
  r.effects.emplace(id, EffectEntry{std::nullopt, std::move(descriptor), false});
  r.effect_queue.push_back(ControlEffect{std::move(data), id});
  r.driver_wake->raise();
  return {true, id};
}

void close_control(ControlRecord& r, std::string_view reason) {
  r.closed = true;
  record_reason(r, reason);
  close_owner(*r.send_owner);
  for (auto& [id, entry] : r.effects) {
    entry.result.reset();
    if (!entry.notice_pushed) {
      entry.notice_pushed = true;
      push_notice(r, 0, id);
    }
  }
  r.driver_wake->raise();
}

void finish_control(ControlRecord& r, std::string_view reason, const ControlNow& now) {
  if (r.finished) return;
  r.finished = true;
  r.connected = false;
  record_reason(r, reason);
  close_owner(*r.send_owner);
  upkeep_stop(r.upkeep, now.monotonic);
  for (auto& [id, entry] : r.effects) {
    if (cancelled_by_finish(entry.descriptor.kind) && !entry.notice_pushed) {
      entry.notice_pushed = true;
      push_notice(r, 0, id);
    }
  }
  r.driver_wake->raise();
}

void apply_effect_result(ControlRecord& r, std::uint64_t id, std::optional<EffectResult> result, bool final,
                         const ControlNow& now) {
  auto it = r.effects.find(id);
  if (it == r.effects.end()) return;
  if (it->second.descriptor.kind == EffectKind::OpenSocket && holds<result::Connected>(result)) {
    if (!r.closed && !r.finished && !r.connected) {
      r.connected = true;
      mark_connected(*r.send_owner);
      r.next_ping = r.standby ? std::optional<double>(now.monotonic) : std::nullopt;
    }
    if (!final) return;
  }
  if (!it->second.result && result) it->second.result = std::move(result);
  if (!final) return;

  const EffectDescriptor descriptor = std::move(it->second.descriptor);
  const std::optional<EffectResult> stored = std::move(it->second.result);
  r.effects.erase(it);
  r.driver_wake->raise();
  if (r.pending_credential_request == id) r.pending_credential_request.reset();
  if (descriptor.kind == EffectKind::OpenSocket && holds<result::TransportFailure>(stored)) {
    detail::record_transport_failure(r, std::get<result::TransportFailure>(*stored).report);
  }

  if (r.closed || r.shut_down) {
    if (descriptor.kind == EffectKind::DeliverMessage && descriptor.sequence != 0) push_notice(r, 1, descriptor.sequence);
  } else if (!r.finished || descriptor.kind == EffectKind::RecordAdmission ||
             descriptor.kind == EffectKind::DeliverMessage) {
    handle_final(r, descriptor, stored, now);
  }
  detail::run_audio_pump(r, now);
  detail::check_admission_recording(r, now);
}

void dispatch_event(ControlRecord& r, ControlEvent event, const ControlNow& now) {
  r.changed_answer = 2;
  r.connect_answer.reset();
  r.stop_answer.reset();
  detail::check_wait_deadlines(r, now);
  if (auto* e = std::get_if<event::EffectResult>(&event)) {
    apply_effect_result(r, e->id, std::move(e->result), e->final, now);
  } else if (auto* a = std::get_if<event::EffectAbandoned>(&event)) {
    apply_effect_result(r, a->id, std::nullopt, true, now);
  } else if (std::holds_alternative<event::Cancel>(event)) {
    close_control(r, "cancelled");
  } else {
    detail::handle_other_event(r, event, now);
  }
}

ControlOutcome build_outcome(ControlRecord& r) {
  ControlOutcome out;
  out.connect_answer = std::exchange(r.connect_answer, std::nullopt);
  out.stop_answer = std::exchange(r.stop_answer, std::nullopt);
  out.effects = std::exchange(r.effect_queue, {});
  out.notices = std::exchange(r.notices, {});
  const bool attached = r.attached.has_value();
  if (attached) {
    out.admitted_bytes = r.admitted_bytes;
    out.spooled_bytes = r.spooled_bytes;
  }
  out.outstanding_effects = r.effects.size();
  out.reason = r.reason;
  const TransportFailureClass failure_class = classify_transport_failure(r.transport_failure);
  out.transport_failure.failure_class = failure_class.name;
  if (r.transport_failure) {
    const TransportFailureReport& report = *r.transport_failure;
    const bool io = report.kind == kIoFailureKind;
    out.transport_failure.kind = report.kind;
    out.transport_failure.first = report.first;
    out.transport_failure.second = report.second;
    out.transport_failure.value = report.value;
    out.transport_failure.status_word = io ? report.io_class : report.status;
    out.transport_failure.cancelled = io ? failure_class.cancelled : report.cancelled;
  }
  out.connected = r.connected;
  out.closed = r.closed;
  out.runtime_closed = r.runtime_closed;
  out.shut_down = r.shut_down;
  out.take_attached = attached;
  out.attach_confirmed = attached && r.attach_confirmed;
  out.stop_admitted = attached && r.stop_admitted;
  out.acknowledged_ticket_present = r.acknowledged_ticket.has_value();
  out.acknowledged_receipt_present = r.acknowledged_receipt.has_value();
  out.finished = r.finished;
  out.stop_ceiling_armed = attached && r.stop_ceiling_armed;
  out.driver_wake_generation = r.driver_wake->read_generation();
  out.changed_answer = std::exchange(r.changed_answer, 2);
  return out;
}

}  // namespace zuvo::dictation_runtime
