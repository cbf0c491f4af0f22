#include "hub/dictation/take/seal/take_seal.h"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/named_thread.h"
#include "hub/dictation/take/controller/take_signals.h"
#include "hub/dictation/take/links/take_id.h"
#include "hub/dictation/take/online/online_side.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kStage = "online take";

void log(TakeId id, std::string_view text) { platform::stage_log_write(kStage, take_log_prefix(id) + " " + std::string(text)); }

void end_on_this_pc(TakeThreadState& state, TakeId take_id, std::shared_ptr<TakeParts> record,
                    const SealServices& services) {
  state.live_takes.erase(take_id);
  if (services.is_ask_take(take_id)) {
    std::optional<AskOutcome> outcome;
    if (!record->process_effect || record->microphone_fault) {
      outcome = AskOutcome{"no_microphone", "The microphone stopped mid-sentence. Try again."};
    } else if (!record->capture || record->capture->byte_length() < kShortestAskCapture) {
      outcome = AskOutcome{"too_short", std::nullopt};
    }
    if (outcome) {
      log(take_id, "ask zuvo on this PC ended without words (" + outcome->code + ")");
      services.finish_ask_take(take_id, std::move(*outcome));
      return;
    }
  }
  if (record->process_effect) {
    const auto effect = *record->process_effect;
    services.finish_take_on_this_pc(take_id, std::move(record), effect);
    return;
  }
  services.publish_couldnt_finish(take_id);
  if (record->history_spool) services.history_spool_end(record->history_spool);
}

void start_translation(TakeThreadState& state, TakeId take_id, std::shared_ptr<TakeParts> record,
                       const SealServices& services) {
  state.live_takes.erase(take_id);
  TranslationRequest request = *record->translation;
  const auto closed = record->capture ? record->capture->close()
                                      : desktop::dictation_socket::CaptureBuffer::Closed{0, false};
  if (record->microphone_fault || !closed.whole || closed.length == 0) {
    log(take_id, "translation skipped: incomplete or empty recording");
    services.feed_abandoned(record->admission_record);
    services.notify_take_ended(take_id, kEndingNoTerminal);
    return;
  }
  auto job = std::make_shared<JobCell>();
  request.vocabulary = record->vocabulary;
  request.my_words = services.my_words_for_request ? services.my_words_for_request(record->words, record->vocabulary)
                                                   : std::string();
  TranslationJob input{job,
                       fmt::format("{} translation to {}", take_log_prefix(take_id), request.target),
                       std::move(request),
                       record->capture->samples(),
                       record->identity.entry_id,
                       record->account_id,
                       record->second_label,
                       take_id,
                       record->admission_record};
  const auto receipt = record->admission_record;
  auto run = services.run_translation_job;
  auto body = [run, input = std::move(input)]() mutable {
    if (run) run(std::move(input));
  };
  state.translating_takes[take_id] = TranslatingTake{job};
  if (state.online) state.online->translating_records[take_id] = std::move(record);
  const auto start = services.start_thread ? services.start_thread : start_detached_thread;
  if (auto started = start("zuvo-dictation-translate", std::move(body)); !started) {
    services.handle_translation_answer(take_id, receipt, "no thread (" + started.error().code + ")");
  }
}

}  // namespace

void seal_take(TakeThreadState& state, TakeId take_id, bool complete, const SealServices& services,
               const os::Clock& clock) {
  {
    auto& registry = services.live_parts ? *services.live_parts : live_parts_registry();
    auto stop = registry.take_stop(take_id);  // dropped here: the live-parts thread stops
  }

  if (auto unsent = state.unsent_takes.find(take_id); unsent != state.unsent_takes.end()) {
    std::shared_ptr<UnsentTake> entry = std::move(unsent->second);
    state.unsent_takes.erase(unsent);
    const std::string refusal = entry ? entry->refusal : std::string();
    log(take_id, "sealed unsent (" + refusal + "): History keeps it with Retry");
    if (entry) services.history_spool_close(entry->history_spool, kEndingNoTerminal);
    services.play_take_cue(take_id, kSealedUnsentCue);
    services.publish_refusal_notice(take_id, refusal);
    return;
  }

  auto live = state.live_takes.find(take_id);
  if (live == state.live_takes.end() || !live->second.parts) return;
  std::shared_ptr<TakeParts> record = live->second.parts;

  if (!complete) record->microphone_fault = true;
  bool sealed = false;
  if (record->line && services.seal_realtime_line) sealed = services.seal_realtime_line(*record->line, complete);
  const auto now = clock.monotonic_now();
  if (record->key_up_at) set_mark(record->marks, TakeStage::stop_sent, whole_ms(now - *record->key_up_at));
  RuntimeStep step;
  if (record->runtime) step = record->runtime->step({RuntimeEvent::Kind::audio_sealed, record->identity, {}});
  record->process_effect.reset();
  for (const auto& effect : step.effects) {
    if (effect.kind == kProcessEffect) {
      record->process_effect = effect.id;
      break;
    }
  }
  log(take_id, fmt::format("audio sealed (complete={}): stream {}, runtime {}", complete,
                           sealed ? "sealed" : "refused the seal", runtime_effect_summary(step)));
  if (!record->words_awaited_deadline) {
    const std::uint64_t bytes = record->capture ? record->capture->byte_length() : 0;
    record->words_awaited_deadline = now + answer_wait_budget(10s, 1, 16000, bytes) + 2s;
  }

  if (record->on_this_pc) {
    end_on_this_pc(state, take_id, std::move(record), services);
    return;
  }
  if (record->translation && record->process_effect) {
    start_translation(state, take_id, std::move(record), services);
    return;
  }
  if (record->parked_outcome) {
    auto outcome = std::move(record->parked_outcome);
    services.finish_take_on_terminal(state, take_id, std::move(outcome));
  }
}

}  // namespace zuvo::hub::dictation::take
