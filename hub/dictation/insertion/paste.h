#pragma once
// Text insertion into the application in front: requests go to the paste
// thread "zuvo-dictation-paste" (input_threads::PasteThread), whose engine
// here inserts one request at a time by clipboard and paste chord (or typed
// keys), watches the landing, puts the user's clipboard back and presses
// Return when the take asked.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/dictation/insertion/clipboard_transaction.h"
#include "hub/dictation/insertion/completion.h"
#include "hub/dictation/insertion/file_tags.h"
#include "hub/dictation/insertion/foreground.h"
#include "hub/dictation/insertion/synthetic_keys.h"
#include "hub/dictation/input_threads/thread_mailbox.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

// The final text for the target, from the requester.
struct PastePlan {
  std::string text{};
  std::optional<LandingCallback> landing_callback{};
  std::uint32_t opaque32 = 0;
  std::uint16_t opaque16 = 0;
  std::uint8_t plan_flag = 0;  // 1: press Return after the text
  // Typed piece by piece with file tags instead of pasted; they spell `text`.
  std::optional<std::vector<Segment>> segments{};
};

inline constexpr std::uint8_t kKeysAll = 0;
inline constexpr std::uint8_t kKeysNone = 1;
inline constexpr std::uint8_t kKeysSome = 2;

struct PasteOutcome {
  std::optional<PasteTarget> target{};
  std::optional<std::string> failure{};  // "clipboardUnavailable" or the requester's refusal
  std::uint8_t plan_flag = 0;
  bool restore_pending = false;  // the landing callback will be told later
  std::uint8_t keys = kKeysNone;

  friend bool operator==(const PasteOutcome&, const PasteOutcome&) = default;
};

// Called once on the paste thread with the target (none for no window or the
// pill); answers the plan or a short refusal reason.
using PreparePaste = std::function<std::expected<PastePlan, std::string>(const std::optional<PasteTarget>&)>;
// Called once with the outcome.
using PasteDone = std::function<void(const PasteOutcome&)>;

struct PasteRequest {
  PreparePaste prepare{};
  PasteDone done{};
  std::uint64_t take = 0;
};

// One insertion on the paste thread; its waits pump the thread's `mailbox`.
PasteOutcome insert_text(InsertionServices& services, PasteThreadState& state, PasteRequest& request,
                         input_threads::ThreadMailbox& mailbox, os::Clock& clock);

struct PasteOptions {
  bool with_clipboard_owner = true;  // false: no delayed rendering, no read receipts
  bool start_thread = true;          // false: as if the paste thread could not start
};

// The paste thread with the insertion as its engine. The thread starts with
// the first submission and ends when the service is destroyed (after the
// queued requests and an open clipboard transaction). Thread-safe.
class PasteService {
 public:
  explicit PasteService(InsertionServices& services, PasteOptions options = {});
  ~PasteService();
  PasteService(const PasteService&) = delete;
  PasteService& operator=(const PasteService&) = delete;

  // Queues a request; done is called exactly once, on the paste thread, or
  // here when the queue has no consumer (prepare is then never called).
  void submit_paste_request(std::uint64_t take, PreparePaste prepare, PasteDone done);
  // Empties the last insertion.
  void forget_last_insertion();

 private:
  struct Thread;
  void complete(std::uint64_t take, const PasteDone& done, const PasteOutcome& outcome);

  InsertionServices& services_;
  std::unique_ptr<Thread> thread_;
};

}  // namespace zuvo::hub::dictation::insertion
