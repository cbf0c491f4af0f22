#pragma once
// The paste job of a take: what delivery queues for the paste thread, and its body. At paste
// time the job refreshes what may have changed since it was queued (is the take still the
// newest, is the same account signed in, is there a target), asks the runtime's dispatch check,
// refuses elevated targets and otherwise types the text and logs where it went. Runs on the
// paste thread; the result cells are the only state shared with the take thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "hub/dictation/take/paste/paste_services.h"

namespace zuvo::hub::dictation::take {

// Job outcome codes besides the dispatch refusals of take_handshake.h.
inline constexpr std::string_view kNoFocusedApp = "noFocusedApp";

struct PasteJob {
  std::pair<std::uint64_t, std::uint64_t> pair{1, 0};
  InsertionConditions conditions;
  std::string text;
  std::string entry_id;
  std::optional<std::string> account;
  std::optional<std::string> app_label;  // the app the take was spoken for
  TargetCheckNotifier target_check;      // empty for a password field
  std::shared_ptr<SharedCell<std::string>> watched_text;  // the prepared text, when watched
  std::shared_ptr<SharedCell<os::SteadyTime>> pasted_at;  // when the paste was made
  TakeId take = 0;
  bool this_pc = false;  // the take was decoded on this PC
  bool password_field = false;
  bool not_this_pc = false;
  std::uint8_t entry_byte = 0;  // the byte the take's history entry carries
};

// Runs the job against `target` (none: nothing has the cursor). A refusal answers its outcome
// code; the paste thread itself never fails because of a job.
InsertionResult run_paste_job(PasteJob& job, const std::optional<PasteTarget>& target, PasteInsertion& insertion,
                              const PasteChecks& checks);

// A found window becomes a target without a display name; none fails "noFocusedApp".
base::Result<PasteTarget> target_or_no_focused_app(const std::optional<WindowTarget>& found);

// The job's result as the delivery outcome reads it: a refusal is a failed typing with the
// outcome code as its reason.
TypedWordsReport typed_words_report(TakeId take, const InsertionResult& result);

}  // namespace zuvo::hub::dictation::take
