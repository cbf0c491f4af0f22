#pragma once
// The clipboard restore policy after a paste: a pure decision step, one
// transaction per paste, driven by numbered events with the caller's time in
// milliseconds. It reads no clock and performs no I/O; the caller keeps the
// state and stores the answer's state in place of its own.

#include <cstdint>
#include <optional>
#include <string>

namespace zuvo::hub::dictation::insertion {

struct ClipboardRestoreState {
  bool transaction = false;
  std::optional<std::uint64_t> dispatched_at{};
  std::optional<std::uint64_t> restore_floor{};
  std::optional<std::uint64_t> restore_at{};
  std::optional<std::uint64_t> read_deadline{};
  std::optional<std::uint64_t> dispatch_deadline{};
  std::optional<std::uint64_t> read_wait_until{};
  std::uint64_t id = 0;
  std::uint64_t begun_at = 0;
  bool restore_issued = false;
  std::uint8_t dispatched = 0;
  std::uint8_t mode = 0;
  std::uint64_t next_id = 1;
  bool stopped = false;
};

enum class RestoreEventKind : std::uint8_t {
  begin = 0,
  pasted = 1,
  not_pasted = 2,
  read = 3,
  preempted_by_copy = 4,
  ownership_lost = 5,
  tick = 6,
  stop = 7,
  restored = 8,
};

struct ClipboardRestoreEvent {
  RestoreEventKind kind = RestoreEventKind::tick;
  std::uint64_t now = 0;
  std::uint8_t mode = 0;                       // begin
  bool carry = false;                          // begin
  std::optional<std::uint8_t> dispatch_mark{};   // pasted; absent counts as 1
};

enum class ClipboardRestoreAction : std::uint8_t { none = 0, restore = 1, discard = 2, restore_final = 3 };

struct ClipboardRestoreAnswer {
  ClipboardRestoreState state{};
  bool accepted = false;
  std::optional<std::uint64_t> wake{};
  ClipboardRestoreAction action = ClipboardRestoreAction::none;
  std::uint8_t action_mode = 0;
  std::uint64_t action_id = 0;
  std::optional<std::string> note{};
  std::optional<std::string> reason{};
};

ClipboardRestoreAnswer clipboard_restore_step(const ClipboardRestoreState& state, const ClipboardRestoreEvent& event);
// When the next tick is due: none without a transaction or once a restore was issued.
std::optional<std::uint64_t> clipboard_restore_wake(const ClipboardRestoreState& state);

}  // namespace zuvo::hub::dictation::insertion
