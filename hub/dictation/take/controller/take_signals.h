#pragma once
// The take thread's handling of the microphone side's signals about a take: its start (admit it
// or refuse it, telling the controller it was not sent), its key-up (start the answer wait) and
// its cancel (take it out of every table). The seal belongs to the seal stage and is handed on.
// Runs on the take thread only; the two gauges are atomics for the paste thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/dictation/pill/pill_state.h"
#include "hub/dictation/take/controller/controller_services.h"
#include "hub/dictation/take/parts/take_parts.h"
#include "hub/dictation/take/runtime/take_thread.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::size_t kCancelledTakesKept = 16;

// Written by the take thread only; read by the paste job.
struct TakeSignalGauges {
  std::atomic<TakeId> latest_take{0};
  std::atomic<TakeId> highest_cancelled_take{0};
};
TakeSignalGauges& take_signal_gauges();

// How long a take's words are waited for after its stop: `base`, or for a mono take longer than
// 30 s its length plus 10 s, at most 90 s; whichever is larger.
std::chrono::milliseconds answer_wait_budget(std::chrono::milliseconds base, std::uint32_t channels,
                                             std::uint32_t samples_per_second, std::uint64_t audio_bytes);

// What the signal handler asks of the other stages of the take. Take thread only.
class TakeSignalServices {
 public:
  virtual ~TakeSignalServices() = default;

  // Builds the take's parts and route into the state's live takes; on success whether it took
  // the spool handle over, else the refusal text.
  virtual std::expected<bool, std::string> build_take_parts(TakeThreadState& state, TakeId take,
                                                            const std::shared_ptr<CaptureHandle>& capture,
                                                            const std::shared_ptr<HistorySpoolHandle>& spool) = 0;
  // The seal and translation stage.
  virtual void seal_take(TakeThreadState& state, const TakeSealed& sealed) = 0;

  // History spool.
  virtual void history_spool_end(const std::shared_ptr<HistorySpoolHandle>&) {}
  virtual void history_spool_discard(const std::shared_ptr<HistorySpoolHandle>&) {}
  virtual void history_spool_send_unsent(const std::shared_ptr<HistorySpoolHandle>&,
                                         std::optional<std::string> /*user_id*/) {}
  virtual std::optional<std::string> signed_in_user_id() { return std::nullopt; }

  // The controller's NotSent; false when its shared state is not set up.
  virtual bool post_not_sent(TakeId take);
  virtual PillState refusal_notice(std::string_view refusal);
  virtual void publish_pill(TakeId take, PillState state);

  // Asks the take's realtime line to commit within the stop budget; whether it accepted.
  virtual bool commit_realtime_line(TakeParts&, std::chrono::seconds) { return false; }
  virtual void capture_take_context(TakeId) {}
  // Closes a cancelled take's realtime line without waiting.
  virtual void close_realtime_line(std::unique_ptr<desktop::dictation_socket::RealtimeConnection> line);
};

struct TakeSignalContext {
  TakeSignalServices& services;
  AskSide& ask;
  os::Clock& clock;
  TakeSignalGauges& gauges;
};

void handle_take_signal(TakeThreadState& state, TakeSignal signal, TakeSignalContext& context);

}  // namespace zuvo::hub::dictation::take
