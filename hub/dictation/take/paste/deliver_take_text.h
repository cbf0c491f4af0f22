#pragma once
// The last step of a take whose result is settled: the take runtime's insertion handshake, a
// voice command when the text is one, and then either a paste job queued for the paste thread
// (the take waits as a PendingDelivery for its typed words) or a refusal kept for review. A take
// with nothing to deliver ends here too. Runs on the take thread with its state; no lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "hub/dictation/take/delivery/delivery_tables.h"
#include "hub/dictation/take/paste/paste_job.h"
#include "hub/dictation/take/runtime/take_thread.h"

namespace zuvo::hub::dictation::take {

// How a take ended: 0 words, 1 nothing heard, 3 a quiet end (no sound, no history entry);
// 2, 4 and 5 failed with the recording kept.
using TakeEnding = std::uint8_t;
inline constexpr TakeEnding kEndingWords = 0;
inline constexpr TakeEnding kEndingNothingHeard = 1;
inline constexpr TakeEnding kEndingQuiet = 3;
inline constexpr TakeEnding kEndingFailedOnThisPc = 4;

inline constexpr std::size_t kMaxFailedCommandNotes = 8;

// What delivery reads and moves out of the take's record.
struct DeliveredTake {
  std::shared_ptr<TakeHandshake> runtime;
  TakeIdentity identity;
  TakeMarks marks;  // counted from key-up
  std::optional<std::string> account;
  std::shared_ptr<HistorySpoolHandle> history_spool;
  std::optional<std::string> second_label;
  std::optional<std::string> app_label;
  std::optional<std::string> style_label;
  std::optional<DeliveryTarget> target;  // the application in front at key-down
  std::uint8_t entry_byte = 0;
  std::uint64_t entry_value = 0;
  os::SteadyTime started_at{};
  std::optional<os::SteadyTime> key_up_at;
  bool translated = false;  // a translation request travels with the take
};

// The window a voice command acts on.
struct CommandTarget {
  os::WindowId window = os::kNoWindow;
  std::optional<WindowTarget> process;
  std::optional<std::string> app_name;
};

class VoiceCommands {
 public:
  virtual ~VoiceCommands() = default;
  // The command in `text` when commands are on and the trigger word is there, else none.
  virtual std::optional<std::string> find_voice_command(std::string_view text) = 0;
  // Runs it; answers its reply, or fails with the message to keep.
  virtual base::Result<std::string> run_voice_command(const std::string& command, const CommandTarget& target) = 0;
};

class TakeHistoryWriter {
 public:
  virtual ~TakeHistoryWriter() = default;
  // Writes the entry, with the failure code when the take was not typed.
  virtual void history_entry_finish(TakeEntry entry, std::optional<std::string> failure) = 0;
  // Drops the entry without writing its text (password fields).
  virtual void history_entry_discard(TakeEntry entry) = 0;
  // Closes the take's open history record with how the take ended.
  virtual void history_spool_close(std::shared_ptr<HistorySpoolHandle> spool, TakeEnding ending) = 0;
};

struct TakeDeliveryServices {
  const DeliveryServices& outcome;  // pill, account, desktop and the refusal's copy offer
  PasteInsertion& insertion;        // must outlive every paste job queued
  TakeHistoryWriter& history;
  VoiceCommands& commands;
  PasteChecks paste_checks;
  // Converts the text to the user's Chinese script; empty: the text stays as it is.
  std::function<std::string(std::string)> convert_script = {};
  // Tells the user how a take without delivery ended.
  std::function<void(TakeId, TakeEnding)> notify_take_ended = {};
};

// Delivers the take's settled text. Every outcome goes to logs, the pill, history and the paste
// queue; nothing of the take is left in `state` and `tables` but its PendingDelivery (when
// queued) and a failed command's note.
void deliver_take_text(TakeThreadState& state, DeliveryTables& tables, const TakeDeliveryServices& services,
                       TakeId take, DeliveredTake record, RuntimeStep settling, TakeEnding ending,
                       std::optional<std::string> text, std::optional<std::string> second_text);

}  // namespace zuvo::hub::dictation::take
