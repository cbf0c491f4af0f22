#pragma once
// The seal of a take: when the microphone side has written all of a take's audio, the take's
// live-parts thread is stopped, its realtime stream sealed and its runtime told. Then an unsent
// take goes to History with Retry, a take on this PC is decoded here or ends (an Ask take too
// short or without a microphone ends with its outcome), an online take to be translated starts
// its translation job on "zuvo-dictation-translate", and any other online take settles with a
// parked cloud outcome or waits for one. Runs on the take thread; log lines go to the stage
// "online take".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/named_thread.h"
#include "hub/dictation/take/controller/controller_services.h"
#include "hub/dictation/take/parts/live_parts_registry.h"
#include "hub/dictation/take/parts/take_parts.h"
#include "hub/dictation/take/runtime/take_thread.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::size_t kShortestAskCapture = 3840;  // 0.12 s of 16 kHz mono audio
inline constexpr std::uint8_t kEndingNoTerminal = 4;
inline constexpr std::uint8_t kSealedUnsentCue = 5;

// What a translation job's thread owns.
struct TranslationJob {
  std::shared_ptr<JobCell> job;
  std::string label;  // "take=g{id} translation to {target}"
  TranslationRequest request;
  std::vector<std::int16_t> samples;
  std::string entry_id;
  std::optional<std::string> account_id;
  std::optional<std::string> second_label;
  TakeId take_id = 0;
  core::meetings::recording::BreakerReceipt admission;
};

// The neighbours the seal reaches, each called on the take thread.
struct SealServices {
  std::function<bool(desktop::dictation_socket::RealtimeConnection&, bool complete)> seal_realtime_line;
  std::function<void(const std::shared_ptr<HistorySpoolHandle>&, std::uint8_t ending)> history_spool_close;
  std::function<void(TakeId, std::uint8_t cue)> play_take_cue;
  std::function<void(TakeId, std::string_view refusal)> publish_refusal_notice;
  std::function<void(TakeId)> publish_couldnt_finish;
  std::function<void(const std::shared_ptr<HistorySpoolHandle>&)> history_spool_end;
  std::function<bool(TakeId)> is_ask_take;
  // Takes the Ask take out of its registry and hands its listener the outcome.
  std::function<void(TakeId, AskOutcome)> finish_ask_take;
  std::function<void(TakeId, std::shared_ptr<TakeParts>, std::uint64_t process_effect)> finish_take_on_this_pc;
  std::function<void(const core::meetings::recording::BreakerReceipt&)> feed_abandoned;
  std::function<void(TakeId, std::uint8_t ending)> notify_take_ended;
  std::function<std::string(const std::shared_ptr<const AccountWords>&, const std::vector<std::string>&)>
      my_words_for_request;
  std::function<void(TranslationJob)> run_translation_job;
  // Starts a detached named thread; none: a real one.
  std::function<base::Status(std::string name, std::function<void()> body)> start_thread;
  std::function<void(TakeId, core::meetings::recording::BreakerReceipt, std::string failure)> handle_translation_answer;
  std::function<void(TakeThreadState&, TakeId, std::shared_ptr<TerminalOutcome>)> finish_take_on_terminal;
  LivePartsRegistry* live_parts = nullptr;  // none: the process-wide registry
};

// The Sealed branch of handle_take_signal.
void seal_take(TakeThreadState& state, TakeId take_id, bool complete, const SealServices& services,
               const os::Clock& clock);

using base::start_detached_thread;

}  // namespace zuvo::hub::dictation::take
