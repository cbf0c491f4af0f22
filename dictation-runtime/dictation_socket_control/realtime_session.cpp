#include "dictation-runtime/dictation_socket_control/realtime_session.h"

#include <random>
#include <string_view>
#include <utility>
#include <variant>

#include "base/utf.h"
#include "dictation-runtime/dictation_socket_control/session_reports.h"
#include "dictation-runtime/dictation_socket_control/socket_effect_executor.h"
#include "dictation-runtime/dictation_socket_send/send_owner_writer.h"

namespace zuvo::dictation_runtime {
namespace {

namespace ds = desktop::dictation_socket;
using namespace std::chrono_literals;

// The pass timer while a take is current or a claim is parked. The shared client blocks, so an
// open line is also read in slices of this length, between which the commands are looked at.
constexpr std::chrono::milliseconds kPassTick = 10ms;

void drain_batches(RealtimeSession& s) {
  while (!s.batches.empty()) {
    EffectBatch batch = std::move(s.batches.front());
    s.batches.pop_front();
    run_socket_effects(std::move(batch), s);
  }
}

ds::FrameKind line_kind(FrameKind kind) {
  switch (kind) {
    case FrameKind::start: return ds::FrameKind::start;
    case FrameKind::audio: return ds::FrameKind::audio;
    default: return ds::FrameKind::stop;
  }
}

bool send_ping(RealtimeSession& s) {
  const auto send_text = [&](std::string_view text) { return s.line->client.send_text(text).has_value(); };
  return ds::send_keepalive_ping(send_text, *s.liveness, *s.settings.clock);
}

// Sends one handed frame; false ends the turn.
bool send_frame(RealtimeSession& s, const HandedFrame& frame) {
  SendOwner& outbox = *s.handles.outbox;
  std::optional<std::string> payload = take_payload(outbox, frame.number);
  if (!payload) {
    settle_frame(outbox, frame.number, false);
    return false;
  }
  const bool binary = frame.kind == FrameKind::audio;
  if (!binary && !base::is_valid_utf8(*payload)) {
    settle_frame(outbox, frame.number, false);
    return false;
  }
  if (frame.kind == FrameKind::stop) s.kind2_text_sent = true;
  ds::stamp_send_started(*s.liveness, *s.settings.clock);
  const bool sent = binary ? s.line->client.send_binary(*payload).has_value()
                           : s.line->client.send_text(*payload).has_value();
  ds::clear_send_started(*s.liveness);
  settle_frame(outbox, frame.number, sent);
  if (!sent) return false;
  if (ds::ping_due_after_frame(*s.liveness, line_kind(frame.kind), *s.settings.clock)) return send_ping(s);
  return true;
}

void run_send_pump(RealtimeSession& s) {
  if (!s.line) return;
  SendOwner& outbox = *s.handles.outbox;
  const auto [granted, token] = attach_writer(outbox);
  if (!granted) return;
  while (s.line) {
    std::optional<HandedFrame> frame = next_frame(outbox, token);
    if (!frame || !send_frame(s, *frame)) break;
  }
  detach_writer(outbox, token);
  if (s.line && ds::ping_due_after_send_turn(*s.liveness)) (void)send_ping(s);
}

enum class Handled { go_on, finish };

Handled handle_command(RealtimeSession& s, Received received) {
  if (received.status == Received::Status::closed) return Handled::finish;
  if (received.status == Received::Status::empty) return Handled::go_on;
  return std::visit(
      [&](auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, command::RunBatch>) {
          s.batches.push_back(std::move(c.batch));
        } else if constexpr (std::is_same_v<T, command::SetTake>) {
          s.current_take = std::move(c.take);
          s.take_spool = std::move(c.spool);
          s.reported_spool_length = 0;
        } else if constexpr (std::is_same_v<T, command::Stop>) {
          return Handled::finish;
        }
        return Handled::go_on;
      },
      *received.command);
}

// One result of reading the line; false when nothing came.
bool handle_line(RealtimeSession& s, base::net::WebSocketResult<base::net::WebSocketMessage> read) {
  const os::Clock& clock = *s.settings.clock;
  if (read) {
    s.liveness->note_sign_of_life(clock.monotonic_now());
    if (read->kind == base::net::WebSocketMessageKind::text && ds::take_pong(read->data, *s.liveness)) return true;
    relay_received_message(s, std::move(read->data));
    return true;
  }
  const base::net::WebSocketFailure& failure = read.error();
  if (failure.error.code == "timed_out") return false;
  if (failure.error.code == "closed" && failure.close_code != 1006) {
    s.liveness->note_sign_of_life(clock.monotonic_now());
    // 1005 stands for a close frame without a code.
    const bool coded = failure.close_code >= 1000 && failure.close_code <= 4999 && failure.close_code != 1005;
    report_line_ended(s, coded ? std::optional(static_cast<std::uint16_t>(failure.close_code)) : std::nullopt);
    return true;
  }
  report_line_ended(s, std::nullopt);
  return true;
}

Handled wait_for_input(RealtimeSession& s, std::minstd_rand& rotation) {
  const bool timer = s.current_take.has_value() || s.pending_claim.has_value();
  if (!s.line) {
    return handle_command(s, s.commands.receive(timer ? std::optional(kPassTick) : std::nullopt));
  }
  // Polled in rotation from a random branch, so that neither side starves the other.
  const bool commands_first = (rotation() & 1) == 0;
  for (int i = 0; i < 2; ++i) {
    if ((i == 0) == commands_first) {
      Received received = s.commands.receive(0ms);
      if (received.status != Received::Status::empty) return handle_command(s, std::move(received));
    } else if (handle_line(s, s.line->client.receive(0ms))) {
      return Handled::go_on;
    }
  }
  (void)handle_line(s, s.line->client.receive(kPassTick));
  return Handled::go_on;
}

void finish(RealtimeSession& s) {
  settle_pending_claim(s, true);
  close_line(s, true);
  drain_batches(s);
  s.commands.release();
}

}  // namespace

RealtimeSession::RealtimeSession(SessionHandles handles_, SessionSettings settings_, CommandReceiver commands_)
    : handles(std::move(handles_)),
      settings(std::move(settings_)),
      commands(std::move(commands_)),
      liveness(std::make_shared<ds::LivenessRecord>()),
      standby_wanted(std::make_shared<std::atomic<bool>>(false)) {
  if (!settings.clock) settings.clock = os::make_real_clock();
}

void run_realtime_session(RealtimeSession& s) {
  std::minstd_rand rotation(std::random_device{}());
  for (;;) {
    drain_batches(s);
    report_spool_growth(s);
    run_send_pump(s);
    settle_pending_claim(s, false);
    if (!s.batches.empty()) continue;
    if (wait_for_input(s, rotation) == Handled::finish) break;
  }
  finish(s);
}

}  // namespace zuvo::dictation_runtime
