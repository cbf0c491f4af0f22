#pragma once
// The take thread's message: one of ten step kinds with its payload, moved by value through the
// take channel. Payloads that belong to other stages of the take are held as shared handles to
// types those stages define. Pure; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

using TakeId = std::uint64_t;

// Defined by the stages that make and read them.
struct CaptureHandle;      // the take's shared capture (microphone side)
struct HistorySpoolHandle; // the take's history spool entry
struct CloudEvent;         // one event of a take's realtime line
struct InsertionResult;    // the paste job's result
struct TargetCheckResult;  // the paste job's target-application check
struct TranslationAnswer;  // a translation job's answer with its receipt and outcome byte
struct ComposerAnswer;     // a composer job's answer with its receipt
struct LocalWordsResult;   // this PC's words, or the failure
struct CleanupAnswer;      // the local cleanup's answer

// The microphone side's signals about a take.
struct TakeStart {
  TakeId take_id = 0;
  std::shared_ptr<CaptureHandle> capture;
  std::shared_ptr<HistorySpoolHandle> history_spool;  // may be empty
};
struct TakeKeyUp {
  TakeId take_id = 0;
  os::SteadyTime key_up_at{};
};
struct TakeSealed {
  TakeId take_id = 0;
  bool complete = false;
};
struct TakeCancel {
  std::optional<TakeId> take_id;  // none: the latest take
};
using TakeSignal = std::variant<TakeStart, TakeKeyUp, TakeSealed, TakeCancel>;

namespace step {
struct CloudAnswer {
  TakeId take_id = 0;
  std::shared_ptr<CloudEvent> event;
};
struct TypedWords {
  TakeId take_id = 0;
  std::shared_ptr<InsertionResult> result;
};
struct TargetCheck {
  TakeId take_id = 0;
  std::shared_ptr<TargetCheckResult> check;
};
struct TranslationResult {
  TakeId take_id = 0;
  std::shared_ptr<TranslationAnswer> answer;
};
struct ComposerResult {
  TakeId take_id = 0;
  std::shared_ptr<ComposerAnswer> answer;
  bool counts_for_breaker = false;
};
struct LocalWords {
  TakeId take_id = 0;
  std::shared_ptr<LocalWordsResult> words;
};
struct NetworkBack {};
struct NetworkChanged {
  std::string reason;  // "network changed", "woke from sleep"
};
struct CleanupResult {
  TakeId take_id = 0;
  std::shared_ptr<CleanupAnswer> answer;
};
}  // namespace step

using TakeStep = std::variant<TakeSignal, step::CloudAnswer, step::TypedWords, step::TargetCheck,
                              step::TranslationResult, step::ComposerResult, step::LocalWords,
                              step::NetworkBack, step::NetworkChanged, step::CleanupResult>;

// What the watchdog shows while the step is applied ("a take's start", "the cloud's answer", ...).
std::string_view take_step_label(const TakeStep& step);

}  // namespace zuvo::hub::dictation::take
