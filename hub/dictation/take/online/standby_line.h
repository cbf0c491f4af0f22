#pragma once
// The online part of the take thread's state: one warm standby line kept ahead of the next
// online take, its retry back-off after failed opens (1, 2, 4 ... s, at most 60 s), and the claim
// of a line for a starting take (the standby line when it fits, else a fresh one). The take
// thread alone calls these; no lock. Log lines go to the stage "online take".

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/dictation_socket/dictation_runtime.h"
#include "hub/dictation/take/online/realtime_line.h"
#include "hub/dictation/take/online/sign_in_binding.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take::online {

// A line's event for the take thread, posted through its step channel.
struct RealtimeLineStep {
  std::uint64_t take_id = 0;
  socket::LineEvent event;
};
// Posts to the take thread's step channel; false when the take thread is gone.
using StepSender = std::function<bool(RealtimeLineStep)>;

// What the standby line reads of the take runtime and its neighbours. Each lookup is called on
// the take thread and takes its owner's lock itself.
struct OnlineLineSources {
  std::function<std::optional<SignInBinding>()> current_binding;  // none when signed out
  std::shared_ptr<socket::TokenCell> token;                      // filled by the token keeper
  std::function<bool()> prefers_online;                          // "run dictation on" is online
  std::function<bool()> cloud_identity_missing;
  std::function<std::optional<std::string>()> speech_service_origin;  // tag 0 of the service list
  std::optional<std::string> build_channel;
};

using ClaimCell = std::shared_ptr<std::atomic<std::uint64_t>>;

struct StandbyLine {
  std::string socket_address;
  SignInBinding binding;
  os::SteadyTime opened_at;
  std::unique_ptr<socket::RealtimeConnection> connection;
  ClaimCell claim_cell;  // 0 until a take claims the line, then that take's id
};

struct OnlineLineState {
  std::string run_id;  // "run-{pid}-{unix ms}"
  std::shared_ptr<socket::DictationRuntime> runtime;
  std::shared_ptr<socket::TakeExecutor> executor;  // none when it could not be made
  std::shared_ptr<os::Clock> clock;
  StepSender step_sender;
  OnlineLineSources sources;
  os::SteadyTime created_at;
  std::optional<StandbyLine> standby;
  std::uint32_t standby_failures = 0;
  std::optional<os::SteadyTime> standby_retry_deadline;
};

// new_take_thread_state's online part: makes the executor (capacity 16); when that fails logs
// "no executor ({kind}): every take is refused" and goes on without one.
OnlineLineState new_online_line_state(std::shared_ptr<socket::DictationRuntime> runtime, std::shared_ptr<os::Clock> clock,
                                      std::uint64_t process_id, StepSender step_sender, OnlineLineSources sources);

// "run-{pid}-{ms}", the milliseconds 0 before 1970.
std::string make_run_id(std::uint64_t process_id, std::int64_t unix_ms);

// The standby line's callback: posts only while `cell` holds a take id.
socket::LineCallback standby_answer_callback(ClaimCell cell, StepSender sender);
// A fresh line's callback: posts with `take_id`.
socket::LineCallback cloud_answer_callback(std::uint64_t take_id, StepSender sender);

void open_standby_line(OnlineLineState& state, std::string_view reason);
void close_standby_line(OnlineLineState& state, std::string_view reason);
void schedule_standby_retry(OnlineLineState& state);

// claim_realtime_line: the claimed line, or the failure text.
std::expected<std::unique_ptr<socket::RealtimeConnection>, std::string> claim_realtime_line(
    OnlineLineState& state, std::uint64_t take_id, const SignInBinding& binding, const std::string& origin,
    const std::string& socket_address, socket::TakeRequest request, std::shared_ptr<socket::CaptureBuffer> capture);

}  // namespace zuvo::hub::dictation::take::online
