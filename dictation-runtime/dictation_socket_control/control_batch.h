#pragma once
// The socket control as a realtime session drives it: each input is delivered under the
// control's lock and answered by nothing or one batch of effects for the session, and the
// effects the control queues on its own are waited for and taken out in batches. Thread-safe:
// every call takes the control's lock briefly and never calls out while holding it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "dictation-runtime/dictation_socket_control/control_effects.h"
#include "dictation-runtime/dictation_socket_control/control_event.h"
#include "dictation-runtime/dictation_socket_control/socket_control.h"
#include "os/clock/clock.h"

namespace zuvo::dictation_runtime {

// One batch of the control's decisions: close requests first (a kind-0 notice names the line
// or parked standby claim of that effect id; other kinds are ignored), then the effects in order.
// An effect's id is the connection id its answer carries.
struct EffectBatch {
  std::vector<ControlEffect> effects;
  std::vector<EffectNotice> closes;
};

struct ObserveAnswer {
  std::optional<EffectBatch> batch;
  bool wants_number = false;                // after MessageAvailable: the control kept the message's number
  std::optional<std::string_view> refused;  // "runtime_closed"
};

// What the session reports to. Implementations are thread-safe.
class ControlObserver {
 public:
  virtual ~ControlObserver() = default;
  virtual ObserveAnswer observe(ControlEvent input) = 0;
};

ControlNow control_now(const os::Clock& clock);

// The control's queued effects and notices as one batch; none when both are empty.
std::optional<EffectBatch> take_control_batch(SocketControl& control);

// Delivers one input; refused with "runtime_closed" once the runtime closed the control.
ObserveAnswer observe_control(SocketControl& control, ControlEvent input, const ControlNow& now);

class SocketControlObserver final : public ControlObserver {
 public:
  SocketControlObserver(std::shared_ptr<SocketControl> control, std::shared_ptr<os::Clock> clock);
  ObserveAnswer observe(ControlEvent input) override;

 private:
  std::shared_ptr<SocketControl> control_;
  std::shared_ptr<os::Clock> clock_;
};

enum class BatchWaitKind : std::uint8_t {
  batch,
  nothing_yet,    // the time passed, nothing was queued, or another waiter holds the control
  closed,         // the driver wake closed
  shutting_down,  // the control shut down
};

struct BatchWait {
  BatchWaitKind kind = BatchWaitKind::nothing_yet;
  std::optional<EffectBatch> batch;
  std::uint64_t position = 0;  // the wake generation to wait beyond next time
};

// Waits at most `limit` for the control's wake generation to move past `position`, then takes
// the queued batch out. One waiter at a time.
BatchWait wait_control_batch(SocketControl& control, std::uint64_t position, std::chrono::milliseconds limit);

}  // namespace zuvo::dictation_runtime
