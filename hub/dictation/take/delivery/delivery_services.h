#pragma once
// What a take's delivery outcome asks of other areas, each as a small interface passed in: the
// history store, the pill and its sounds, text insertion, learning from field edits, the take
// runtime, one-time hints and the signed-in account. The desktop (foreground, process facts) and
// the receipt registry are used as they are. Implementations are called on the take step thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/dictation/pill/pill_state.h"
#include "hub/dictation/take/delivery/delivery_types.h"
#include "hub/dictation/take/links/delivery_receipts.h"
#include "os/clock/clock.h"
#include "os/desktop/foreground.h"
#include "os/desktop/windows.h"

namespace zuvo::hub::dictation::take {

// The history entry of a take, waiting for its delivery state. Filled by the history store.
struct HistorySave {
  std::string entry_id;
  friend bool operator==(const HistorySave&, const HistorySave&) = default;
};

class TakeHistoryStore {
 public:
  virtual ~TakeHistoryStore() = default;
  // Writes the take's history entry with `state`.
  virtual void save_take_history(HistorySave save, const DeliveryState& state) = 0;
  // Closes the entry without keeping its text (password fields).
  virtual void save_take_history_nothing_kept(HistorySave save) = 0;
};

inline constexpr std::uint8_t kCuePosted = 3;
inline constexpr std::uint8_t kCueProblem = 5;

class TakePill {
 public:
  virtual ~TakePill() = default;
  // Shows `message` for the take; states of overtaken takes are dropped by the pill.
  virtual void post(TakeId take, PillState message) = 0;
  // Keeps the copy offer as the current one and shows it.
  virtual void offer_copy(TakeId take, std::string text, std::string message, std::string second_text) = 0;
  // Plays the take's sound cue when the settings and the take's cue state allow it.
  virtual void sound_cue(TakeId take, std::uint8_t event) = 0;
  // Sends the pet the success message at once.
  virtual void pet_success(TakeId take) = 0;
};

class TextInsertion {
 public:
  virtual ~TextInsertion() = default;
  // The sentence shown with a copy offer for `reason` ("insertionRejected", …).
  virtual std::string not_inserted_message(std::string_view reason) = 0;
  // Remembers the last insertion into `window` for the clear command.
  virtual void record_last_insertion(os::WindowId window, std::string text) = 0;
  // Forgets the last insertion and stops its pending clear receipt.
  virtual void drop_clear_record() = 0;
};

class FieldEditLearning {
 public:
  virtual ~FieldEditLearning() = default;
  // Starts watching the field for the user's fixes when the settings allow it.
  virtual void learn_from_field_edits_start(std::string typed, std::optional<std::string> heard,
                                            os::WindowId window) = 0;
};

// The take runtime's insertion event and its answer: the remaining steps (each "name state"),
// and an optional detail.
struct InsertionEvent {
  TypedVerdict verdict = TypedVerdict::Posted;
  std::string text;
  std::string second_text;
  std::optional<DeliveryTarget> target;
};
struct RuntimeAnswer {
  std::vector<std::string> steps;
  std::optional<std::string> detail;
};
// The steps joined with ", ", or "none".
std::string runtime_steps_text(const std::vector<std::string>& steps);

// The take runtime as delivery sees it: it answers each insertion event of a take.
class TakeInsertionRuntime {
 public:
  virtual ~TakeInsertionRuntime() = default;
  virtual RuntimeAnswer apply_insertion(const InsertionEvent& event) = 0;
};

inline constexpr std::string_view kLocalFallbackHint = "onlinePreferredLocalFallback";

class OneTimeHints {
 public:
  virtual ~OneTimeHints() = default;
  // The hint's text the first time it is asked for (until reset), else none.
  virtual std::optional<std::string> one_time_hint(std::string_view key) = 0;
};

struct DeliveryServices {
  TakeHistoryStore& history;
  TakePill& pill;
  TextInsertion& insertion;
  FieldEditLearning& learning;
  OneTimeHints& hints;
  DeliveryReceipts& receipts;
  os::Foreground& foreground;
  os::Windows& windows;
  os::Clock& clock;
  // The signed-in account's identifier, or none.
  std::function<std::optional<std::string>()> signed_in_account;
  // The application's name from its executable; when empty, the desktop's name for it is used.
  std::function<std::optional<std::string>(std::string_view path)> app_display_name = {};
};

}  // namespace zuvo::hub::dictation::take
