#pragma once
// The paste thread's own state between insertions (its clipboard side, the
// restore policy's state, its epoch and the open clipboard transaction) and
// the steps that finish a transaction: gather the landing, carry out what the
// restore policy asks, tell the requester how the insertion ended. Paste
// thread only.

#include <cstdint>
#include <optional>

#include "hub/dictation/insertion/clipboard_transaction.h"
#include "hub/dictation/insertion/restore_policy.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

enum class RestoreResult : std::uint8_t { Restored = 0, OwnershipLost = 1, Failed = 2 };
std::string_view restore_result_name(RestoreResult result);

struct PasteThreadState {
  PasteThreadState(os::Clipboard& clipboard, bool with_owner)
      : clip(clipboard, with_owner), epoch(std::chrono::steady_clock::now()) {}

  PasteClipboard clip;
  ClipboardRestoreState restore;
  Instant epoch;
  std::optional<ClipboardTransaction> transaction;

  std::uint64_t ms_since_epoch() const;
  // Sends one event to the restore policy with the time since the epoch and
  // keeps its state.
  ClipboardRestoreAnswer restore_event(RestoreEventKind kind, std::uint8_t value = 0, bool carry = false);
};

// Drains the field watcher, notes a read receipt and decides the landing when
// it can; an InField decision tells the landing callback at once.
void update_landing_watch(InsertionServices& services, PasteThreadState& state, ClipboardTransaction& transaction);
// Tells the landing callback (once) the decision and whether the text was
// left on the clipboard.
void report_landing(ClipboardTransaction& transaction, bool copied);
// One step towards finishing the open transaction; true when none is open
// any more.
bool completion_step(InsertionServices& services, PasteThreadState& state);

// A new insertion found a transaction still open: when its payload is still
// on the clipboard the user's original is carried over (answered), else
// nothing is restored. The old transaction is gone afterwards either way.
std::optional<SavedOriginal> take_over_transaction(InsertionServices& services, PasteThreadState& state);

}  // namespace zuvo::hub::dictation::insertion
