#pragma once
// Online take start: turns a starting take into an online take. It gets the take's capture
// admission, starts the take's runtime, composes the start message with the take's vocabulary
// and options, claims a realtime line that sends it and streams the capture buffer (none on the
// HTTP upload route), and answers the take's new record. Runs on the take thread; log lines go
// to the stage "online take".

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/dictation/take/online/sign_in_binding.h"
#include "hub/dictation/take/online/standby_line.h"
#include "hub/dictation/take/online/start_message.h"
#include "hub/dictation/take/parts/take_parts.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take::online {

// The take store's refusal of a capture admission.
struct AdmissionError {
  std::string code;  // "session_changed", "unavailable", "storage", ...
  std::string message;
};

// The neighbours an online start reaches, each called on the take thread. capture_admission is
// required; without new_take_runtime every take is refused; the rest may be left empty.
struct OnlineStartServices {
  std::function<std::expected<CaptureAdmission, AdmissionError>(const SignInBinding&)> capture_admission;
  std::function<void()> nudge_token_keeper;  // under the take runtime's keeper lock
  std::function<void(const std::shared_ptr<HistorySpoolHandle>&, std::string_view text, std::uint8_t flag,
                     const std::optional<std::string>& user_id)>
      history_spool_send_unsent;
  std::function<bool()> history_spool_running;
  std::function<void(const std::shared_ptr<HistorySpoolHandle>&, std::string_view mode)> history_spool_send_mode;
  std::function<std::unique_ptr<TakeRuntimeMachine>()> new_take_runtime;
  std::function<std::vector<std::string>(TakeId)> screen_terms_for_take;
  std::function<bool(TakeId)> is_ask_take;
  std::function<std::string()> token_status_text;  // with its clock note
};

struct OnlineStartInput {
  TakeId take_id = 0;
  std::shared_ptr<desktop::dictation_socket::CaptureBuffer> capture;
  std::optional<std::string> user_id;
  std::string language_selection;
  std::shared_ptr<const AccountWords> words;
  bool local_model_ready = false;
  StartMessageOptions options;
  SignInBinding binding;
  std::string origin;
  std::string socket_address;
  bool http_upload = false;
  core::meetings::recording::BreakerReceipt admission;
};

// build_take_request. `history_spool` is moved into the record on success only. Fails with
// "no capture id ({code})", "the take runtime refused it ({reason})" or the line claim's text.
std::expected<TakeParts, std::string> build_take_request(OnlineLineState& lines, const OnlineStartServices& services,
                                                         OnlineStartInput input,
                                                         std::shared_ptr<HistorySpoolHandle>& history_spool,
                                                         const os::Clock& clock);

}  // namespace zuvo::hub::dictation::take::online
