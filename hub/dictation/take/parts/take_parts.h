#pragma once
// One live take's record as the take thread keeps it (the `parts` of a TakeRecord), the unsent
// take record, and the small pieces of the take runtime and the account's words a take carries.
// Values owned by the take thread; the shared handles inside are thread-safe on their own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/meetings/recording/online_admission/breaker_rule.h"
#include "desktop/dictation_socket/capture_buffer.h"
#include "desktop/dictation_socket/dictation_runtime.h"
#include "desktop/dictation_socket/take_request.h"
#include "hub/dictation/take/links/take_marks.h"
#include "hub/dictation/take/runtime/take_step.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

using desktop::dictation_socket::CaptureAdmission;

struct TerminalOutcome;  // the cloud's terminal record of a take (defined by the outcome stage)

// The signed-in account's word lists and what is derived from them. Shared, immutable.
struct AccountWords {
  std::vector<std::string> words;                   // the first word list
  std::vector<std::string> phrases;                 // the second word list
  std::optional<std::string> cleanup_words;         // cleanup_words_value as JSON text; none: no words
  std::string summary;                              // the "my words" summary for the log
};

// One effect of the take runtime's answer.
struct RuntimeEffect {
  std::uint8_t kind = 0;  // 0 "process", 1 "commit-result", ... 12 "cancel-effects"
  std::uint64_t id = 0;
  std::uint8_t byte = 0;  // the process route or the commit flag
};
inline constexpr std::uint8_t kProcessEffect = 0;

struct RuntimeStep {
  std::vector<RuntimeEffect> effects;
  bool admitted = false;
  std::optional<std::string> refusal;
};

// "process", "commit-result", ... ; "effect-{n}" for an unknown kind.
std::string runtime_effect_name(std::uint8_t kind);
// The effect names of a step joined with "+", or "none".
std::string runtime_effect_summary(const RuntimeStep& step);

struct RuntimeEvent {
  enum class Kind : std::uint8_t { start, audio_sealed } kind = Kind::start;
  CaptureAdmission identity;
  std::array<std::uint8_t, 4> flags{};  // start only: online, local model, 0, HTTP upload route
};

// One take's runtime (take_runtime_step). Used on the take thread only.
class TakeRuntimeMachine {
 public:
  virtual ~TakeRuntimeMachine() = default;
  virtual RuntimeStep step(const RuntimeEvent& event) = 0;
};

// The take options a take carries once cleanup is on.
struct TakeOptions {
  std::string cleanup_level;
  std::string language_selection;
  std::optional<std::string> destination;
  std::optional<std::string> custom_style;  // a JSON object as text
  bool lists_allowed = false;
  std::optional<std::string> list_marker;   // "- " or "• "
};

// What a translation job is asked to do.
struct TranslationRequest {
  std::string target;
  std::string language_selection;
  std::string cleanup_level;
  std::optional<std::string> destination;
  std::optional<std::string> custom_style;
  std::string marker_style;
  std::vector<std::string> vocabulary;
  std::string my_words;
};

enum class ThisPcSlot : std::uint8_t { none, waiting };

struct TakeParts {
  // Set by the online start (or the this-PC start).
  core::meetings::recording::BreakerReceipt admission_record;
  std::unique_ptr<TakeRuntimeMachine> runtime;
  CaptureAdmission identity;
  std::string language_selection;
  std::vector<std::string> vocabulary;
  std::string start_message;
  std::shared_ptr<HistorySpoolHandle> history_spool;
  ThisPcSlot this_pc = ThisPcSlot::none;
  os::SteadyTime created_at{};
  std::int64_t created_unix_ms = 0;
  std::optional<os::SteadyTime> key_up_at;
  std::optional<os::SteadyTime> words_awaited_deadline;
  std::optional<os::SteadyTime> this_pc_ready_at;
  std::shared_ptr<desktop::dictation_socket::CaptureBuffer> capture;
  std::shared_ptr<const AccountWords> words;
  std::unique_ptr<desktop::dictation_socket::RealtimeConnection> line;

  // Set by the take parts.
  std::optional<std::string> signed_in_user_id;
  std::optional<std::string> app_path;
  std::optional<std::string> app_name;
  bool auto_submit = false;
  bool cleanup_on = false;
  std::optional<TakeOptions> options;
  std::optional<std::string> unapplied_translation_target;
  std::optional<TranslationRequest> translation;
  bool on_this_pc = false;
  std::string route;  // "this_pc", "offline", "online_unavailable" or "online"
  std::optional<std::string> hedge_reason;
  bool race_armed = false;
  bool line_silent = false;

  // Set at the seal and later.
  bool microphone_fault = false;
  std::optional<std::uint64_t> process_effect;
  std::shared_ptr<TerminalOutcome> parked_outcome;
  std::optional<std::string> account_id;
  std::optional<std::string> second_label;
  TakeMarks marks;
};

// A take refused online that still records: its history spool handle and the refusal text.
struct UnsentTake {
  std::shared_ptr<HistorySpoolHandle> history_spool;
  std::string refusal;
};

// The entry id as logs show it: its first 8 bytes, or the whole id when the 9th byte does not
// start a character.
std::string short_entry_id(std::string_view entry_id);

}  // namespace zuvo::hub::dictation::take
