#include "hub/dictation/take/online/standby_line.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "hub/dictation/take/online/session_token.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take::online {
namespace {

constexpr std::string_view kStage = "online take";

void log(const std::string& detail) { platform::stage_log_write(kStage, detail); }

std::string take_tag(std::uint64_t take_id) { return "take=g" + std::to_string(take_id); }

std::int64_t whole_ms(os::SteadyTime from, os::SteadyTime to) {
  if (to < from) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

std::string make_run_id(std::uint64_t process_id, std::int64_t unix_ms) {
  return "run-" + std::to_string(process_id) + "-" + std::to_string(std::max<std::int64_t>(unix_ms, 0));
}

OnlineLineState new_online_line_state(std::shared_ptr<socket::DictationRuntime> runtime, std::shared_ptr<os::Clock> clock,
                                      std::uint64_t process_id, StepSender step_sender, OnlineLineSources sources) {
  OnlineLineState state;
  auto executor = runtime->take_executor_new(16);
  if (executor) {
    state.executor = std::move(*executor);
  } else {
    log("no executor (" + std::string(socket::take_executor_error_name(executor.error())) + "): every take is refused");
  }
  state.run_id = make_run_id(process_id, clock->unix_ms_now());
  state.runtime = std::move(runtime);
  state.clock = std::move(clock);
  state.step_sender = std::move(step_sender);
  state.sources = std::move(sources);
  state.created_at = state.clock->monotonic_now();
  return state;
}

socket::LineCallback standby_answer_callback(ClaimCell cell, StepSender sender) {
  return [cell = std::move(cell), sender = std::move(sender)](const socket::LineEvent& event) {
    const std::uint64_t take_id = cell->load(std::memory_order_acquire);
    if (take_id != 0 && sender) sender({take_id, event});
  };
}

socket::LineCallback cloud_answer_callback(std::uint64_t take_id, StepSender sender) {
  return [take_id, sender = std::move(sender)](const socket::LineEvent& event) {
    if (sender) sender({take_id, event});
  };
}

void schedule_standby_retry(OnlineLineState& state) {
  const std::uint32_t n = state.standby_failures;
  const std::int64_t delay = std::min<std::int64_t>(std::int64_t{1} << std::min<std::uint32_t>(n, 6), 60);
  if (n != std::numeric_limits<std::uint32_t>::max()) state.standby_failures = n + 1;
  state.standby_retry_deadline = state.clock->monotonic_now() + std::chrono::seconds(delay);
}

void open_standby_line(OnlineLineState& state, std::string_view reason) {
  if (state.standby) return;
  if (state.standby_retry_deadline && state.clock->monotonic_now() < *state.standby_retry_deadline) return;
  const auto& src = state.sources;
  auto binding = src.current_binding ? src.current_binding() : std::nullopt;
  if (!binding) return;
  if (!src.token || !src.token->has_token()) return;
  if (!src.prefers_online || !src.prefers_online()) return;
  if (!src.cloud_identity_missing || src.cloud_identity_missing()) return;
  auto origin = src.speech_service_origin ? src.speech_service_origin() : std::nullopt;
  if (!origin) return;
  auto address = realtime_socket_url(*origin);
  if (!address || !state.executor) return;

  auto cell = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto line = open_realtime_line(*state.runtime, *state.executor,
                                 {*binding, *origin, *address, src.token, standby_answer_callback(cell, state.step_sender),
                                  true, src.build_channel});
  if (!line) {
    log("standby not opened (" + std::string(reason) + "): " + line.error());
    schedule_standby_retry(state);
    return;
  }
  log("standby opening (" + std::string(reason) + ")");
  state.standby = StandbyLine{std::move(*address), std::move(*binding), state.clock->monotonic_now(), std::move(*line),
                              std::move(cell)};
}

void close_standby_line(OnlineLineState& state, std::string_view reason) {
  if (state.standby) {
    auto line = std::move(state.standby->connection);
    state.standby.reset();
    log("standby closed (" + std::string(reason) + ")");
    close_realtime_line(std::move(line));
  }
  state.standby_failures = 0;
  state.standby_retry_deadline.reset();
}

std::expected<std::unique_ptr<socket::RealtimeConnection>, std::string> claim_realtime_line(
    OnlineLineState& state, std::uint64_t take_id, const SignInBinding& binding, const std::string& origin,
    const std::string& socket_address, socket::TakeRequest request, std::shared_ptr<socket::CaptureBuffer> capture) {
  if (state.standby) {
    StandbyLine standby = std::move(*state.standby);
    state.standby.reset();
    const auto age = std::to_string(whole_ms(standby.opened_at, state.clock->monotonic_now()));
    if (standby.binding != binding || standby.socket_address != socket_address) {
      close_realtime_line(std::move(standby.connection));
    } else {
      standby.claim_cell->store(take_id, std::memory_order_release);
      auto claim = standby.connection->claim(request, capture);
      if (claim && *claim) {
        log(take_tag(take_id) + " selected=standby age=" + age + "ms");
        state.standby_failures = 0;
        open_standby_line(state, "take-opened");
        return std::move(standby.connection);
      }
      // Events the line sends from now on belong to nobody.
      standby.claim_cell->store(0, std::memory_order_release);
      log(take_tag(take_id) + " standby not ready (age=" + age + "ms): a fresh line");
      close_realtime_line(std::move(standby.connection));
    }
  }
  if (!state.executor) return std::unexpected(std::string("no executor"));

  auto line = open_realtime_line(*state.runtime, *state.executor,
                                 {binding, origin, socket_address, state.sources.token,
                                  cloud_answer_callback(take_id, state.step_sender), false, state.sources.build_channel});
  if (!line) return std::unexpected(line.error());
  auto claim = (*line)->claim(std::move(request), std::move(capture));
  if (!claim) return std::unexpected(std::string(socket::take_executor_error_name(claim.error())));
  if (!*claim) {
    close_realtime_line(std::move(*line));
    return std::unexpected(std::string("the connection refused the claim"));
  }
  log(take_tag(take_id) + " selected=fresh");
  open_standby_line(state, "take-opened");
  return std::move(*line);
}

}  // namespace zuvo::hub::dictation::take::online
