#pragma once
// What a take's delivery and its paste job need of text insertion: the paste queue, the target
// checks and the paste itself, with the values they pass. Text insertion implements
// PasteInsertion; its calls may come from the take thread (delivery) and the paste thread (the
// job), so an implementation is thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/take/delivery/delivery_tables.h"
#include "hub/dictation/take/links/take_marks.h"
#include "hub/dictation/take/paste/take_handshake.h"
#include "hub/dictation/take/runtime/take_step.h"
#include "os/clock/clock.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::hub::dictation::take {

// The process that owns a window: its image file name (after the last "\"), its full path and
// the window. The names are empty when the process cannot be read.
struct WindowTarget {
  std::string image_name{};
  std::string image_path{};
  os::WindowId window = os::kNoWindow;
};

// Where the paste thread will type: the focused window with what is known of its process.
struct PasteTarget {
  std::optional<std::string> image_name;
  std::optional<std::string> display_name;
  os::WindowId window = os::kNoWindow;
};

// The paste layer's answer.
struct PasteAnswer {
  std::uint32_t code = 0;
  std::string text;
  std::uint8_t problem = 0;  // not 0: the paste flagged a problem
};

// What the paste completion carries back to the take thread for the delivery outcome.
struct PasteOutcome {
  TypedVerdict verdict = TypedVerdict::Posted;
  std::optional<std::string> reason;  // with Failed
  std::optional<DeliveryTarget> target;
  bool check_follows = false;
};

struct PreparedText {
  std::string text;
  bool watch = false;  // the landing of the text is watched
};

// The take's history entry before delivery; the history writer decides its stored form.
struct TakeEntry {
  std::string entry_id;
  std::string text;
  TakeMarks marks;
  std::optional<std::string> account;
  std::shared_ptr<HistorySpoolHandle> history_spool;
  std::optional<std::string> second_label;
  std::optional<std::string> app_label;
  std::optional<std::string> style_label;
  std::optional<std::string> second_text;
  std::optional<DeliveryTarget> target;  // the application in front at key-down
  std::optional<os::SteadyTime> key_up_at;
  std::uint64_t entry_value = 0;
  std::uint8_t entry_byte = 0;
  double length_seconds = 0;
};

// The target-application check the paste side reports for a take: two values for the take thread.
struct TargetCheckResult {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};
// Posts the take's TargetCheck step; see take_callbacks.h.
using TargetCheckNotifier = std::function<void(std::uint32_t first, std::uint32_t second)>;

struct PastedText {
  PasteAnswer answer;
  PasteOutcome outcome;
  TargetCheckNotifier target_check;  // moved out of the job
  bool same_app = false;             // typed into the app the take was spoken for
};

// The paste job's result: a refusal's outcome code, or what was pasted.
struct InsertionResult {
  std::optional<std::string> refusal;
  PastedText pasted;  // read only without a refusal
};

// The paste thread's request: the job, run with the target it found (none: nothing focused),
// and the completion it calls once with the job's result.
struct PasteRequest {
  std::function<InsertionResult(const std::optional<PasteTarget>&)> job;
  std::function<void(InsertionResult)> completion;
};

class PasteInsertion {
 public:
  virtual ~PasteInsertion() = default;

  // --- for delivery, on the take thread
  // Queues the request at once; the paste thread runs it later. `paste_id` is the take id.
  virtual void submit_paste_request(std::uint64_t paste_id, PasteRequest request) = 0;
  // Whether the take's paste target is a password field; may wait up to 1 s for the take's
  // target probe.
  virtual bool take_targets_password_field(TakeId take) = 0;
  // Sends the entry to the history writer as the take's pending entry.
  virtual void history_spool_send_pending(const TakeEntry& entry) = 0;
  // The process that owns `window`; none for no window.
  virtual std::optional<WindowTarget> foreground_window_process_path(os::WindowId window) = 0;

  // --- for the paste job, on the paste thread
  // The window's process runs above this process and cannot be opened by it.
  virtual bool is_elevated_target(os::WindowId window) = 0;
  virtual PreparedText prepare_paste_text(TakeId take, const std::optional<std::string>& app_name, std::string text,
                                          bool password_field) = 0;
  virtual bool windows_terminal_check(std::string_view image_name) = 0;
  virtual PasteAnswer paste_into_target(TakeId take, const std::string& text, os::WindowId window, bool terminal,
                                        bool not_this_pc) = 0;
  virtual PasteOutcome paste_outcome_record(const PasteAnswer& answer, const PasteTarget& target) = 0;
  // Sends the entry id to the background worker (message kind 3); dropped without a worker.
  virtual void send_background_entry_id(std::string entry_id) = 0;
};

// What the paste job reads at paste time besides text insertion. Every member is called on the
// paste thread and must be set.
struct PasteChecks {
  std::function<TakeId()> latest_take;             // written by the take thread
  std::function<TakeId()> highest_cancelled_take;  // written by the take thread
  std::function<bool()> cloud_identity_missing;
  std::function<std::optional<std::string>()> signed_in_user;
  // The take runtime's dispatch check: its first refusal reason, else none.
  std::function<std::optional<std::string>(const InsertionConditions&)> dispatch_refusal_reason;
  std::shared_ptr<os::Clock> clock;
};

}  // namespace zuvo::hub::dictation::take
