#include "hub/dictation/take/online/online_take_start.h"

#include <fmt/format.h>

#include "desktop/dictation_socket/take_request.h"
#include "hub/dictation/take/links/take_id.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take::online {

namespace {
constexpr std::string_view kStage = "online take";
}

std::expected<TakeParts, std::string> build_take_request(OnlineLineState& lines, const OnlineStartServices& services,
                                                         OnlineStartInput input,
                                                         std::shared_ptr<HistorySpoolHandle>& history_spool,
                                                         const os::Clock& clock) {
  auto admission = services.capture_admission(input.binding);
  if (!admission) {
    if (admission.error().code == "session_changed" && services.nudge_token_keeper) services.nudge_token_keeper();
    return std::unexpected("no capture id (" + admission.error().code + ")");
  }
  const std::string& entry_id = admission->entry_id;
  if (history_spool && services.history_spool_send_unsent) {
    services.history_spool_send_unsent(history_spool, entry_id, 0, input.user_id);
  }

  auto runtime = services.new_take_runtime ? services.new_take_runtime() : nullptr;
  if (!runtime) return std::unexpected(std::string("the take runtime refused it ()"));
  const RuntimeStep started = runtime->step(
      {RuntimeEvent::Kind::start, *admission,
       {1, static_cast<std::uint8_t>(input.local_model_ready), 0, static_cast<std::uint8_t>(input.http_upload)}});
  if (!started.admitted) {
    return std::unexpected("the take runtime refused it (" + started.refusal.value_or("") + ")");
  }

  std::vector<std::string> terms;
  if (services.screen_terms_for_take) terms = services.screen_terms_for_take(input.take_id);
  std::vector<std::string> vocabulary = recognition_vocabulary(input.words.get(), terms);
  std::optional<std::string> cleanup_words = input.words ? input.words->cleanup_words : std::nullopt;
  std::string start_message = compose_start_message(entry_id, vocabulary, cleanup_words, input.options);

  std::unique_ptr<desktop::dictation_socket::RealtimeConnection> line;
  if (!input.http_upload) {
    auto request = desktop::dictation_socket::take_request_new(*admission, input.admission, start_message);
    auto claimed = claim_realtime_line(lines, input.take_id, input.binding, input.origin, input.socket_address,
                                       std::move(request), input.capture);
    if (!claimed) return std::unexpected(claimed.error());
    line = std::move(*claimed);
  }
  // The same mode message on both routes: History learns the take went to the cloud.
  if (history_spool && services.history_spool_running && services.history_spool_running() &&
      services.history_spool_send_mode) {
    services.history_spool_send_mode(history_spool, "realtime");
  }
  if (line) {
    const bool ask = services.is_ask_take && services.is_ask_take(input.take_id);
    platform::stage_log_write(
        kStage, fmt::format("{} id={} claimed{}, connecting ({})", take_log_prefix(input.take_id),
                            short_entry_id(entry_id), ask ? " for ask zuvo" : "",
                            services.token_status_text ? services.token_status_text() : std::string("token none")));
  }

  TakeParts parts;
  parts.admission_record = input.admission;
  parts.runtime = std::move(runtime);
  parts.identity = std::move(*admission);
  parts.language_selection = std::move(input.language_selection);
  parts.vocabulary = std::move(vocabulary);
  parts.start_message = std::move(start_message);
  parts.history_spool = std::move(history_spool);
  parts.created_at = clock.monotonic_now();
  parts.created_unix_ms = std::max<std::int64_t>(0, clock.unix_ms_now());
  parts.capture = std::move(input.capture);
  parts.words = std::move(input.words);
  parts.line = std::move(line);
  return parts;
}

}  // namespace zuvo::hub::dictation::take::online
