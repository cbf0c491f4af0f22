#pragma once
// The events delivered to a realtime connection's control: effect results from the driver, the
// take's own events, service messages, queries, cancellation and the tick. Plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "dictation-runtime/dictation_socket_control/control_effects.h"
#include "dictation-runtime/dictation_socket_control/session_binding.h"
#include "dictation-runtime/dictation_socket_control/take_record.h"

namespace zuvo::dictation_runtime {

namespace event {
struct EffectResult {
  std::uint64_t id = 0;
  dictation_runtime::EffectResult result;
  bool final = true;
};
struct EffectAbandoned {
  std::uint64_t id = 0;
};
struct AttachTake {
  TakeRecord take;
};
struct SpoolProgress {
  TakeRecord take;
  std::uint64_t spooled_bytes = 0;
};
struct StopRequested {
  TakeRecord take;
};
struct StopCeiling {
  TakeRecord take;
  std::uint64_t stop_id = 0;
  std::uint64_t requested_wait_ns = 0;
};
struct Seal {
  TakeRecord take;
  std::uint64_t sealed_bytes = 0;
};
struct FinalSeal {
  TakeRecord take;
  std::uint64_t sealed_bytes = 0;
};
struct ServerMessage {
  std::uint64_t connection = 0;
  std::uint64_t sequence = 0;  // 0: none
  std::string text;
};
struct MessageAvailable {
  std::uint64_t connection = 0;
  std::uint64_t sequence = 0;
  std::uint8_t flag = 0;
};
struct MessageWithdrawn {
  std::uint64_t connection = 0;
  std::uint64_t sequence = 0;
};
struct ConnectDeadlineQuery {
  std::uint64_t connection = 0;
};
struct SessionIdentity {
  std::optional<SessionBinding> binding;
};
struct Cancel {};
struct Tick {};
}  // namespace event

using ControlEvent =
    std::variant<event::EffectResult, event::EffectAbandoned, event::AttachTake, event::SpoolProgress,
                 event::StopRequested, event::StopCeiling, event::Seal, event::FinalSeal, event::ServerMessage,
                 event::MessageAvailable, event::MessageWithdrawn, event::ConnectDeadlineQuery, event::SessionIdentity,
                 event::Cancel, event::Tick>;

// Taken once per event.
struct ControlNow {
  double monotonic = 0;     // seconds
  double unix_seconds = 0;  // seconds
  std::uint64_t monotonic_ns = 0;
};

}  // namespace zuvo::dictation_runtime
