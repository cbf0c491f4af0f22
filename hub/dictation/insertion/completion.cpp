#include "hub/dictation/insertion/completion.h"

#include <fmt/format.h>

#include "hub/dictation/insertion/insertion_services.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using A = ClipboardRestoreAction;

Instant now() { return std::chrono::steady_clock::now(); }

void log_paste(std::string_view detail) { platform::stage_log_write("paste", detail); }

bool payload_gone(PasteThreadState& state, const ClipboardTransaction& tx) {
  const CellStatus cell = state.clip.cell().status();
  return (cell.holds_text && cell.destroyed) || !state.clip.unchanged_since(tx.sequence_after_put);
}

// Keeps the policy's pending action: a restore once asked for stays asked for.
void keep_answer(ClipboardTransaction& tx, const ClipboardRestoreAnswer& answer) {
  if (answer.action == A::restore || answer.action == A::restore_final) {
    tx.last_action = answer.action;
    tx.last_action_mode = answer.action_mode;
  } else if (tx.last_action != A::restore && tx.last_action != A::restore_final) {
    tx.last_action = answer.action;
  }
  tx.timer_pending = answer.wake.has_value();
}

void close_lost(PasteThreadState& state) {
  if (state.transaction) keep_answer(*state.transaction, state.restore_event(RestoreEventKind::ownership_lost));
  report_landing(*state.transaction, false);
  state.transaction.reset();
}

}  // namespace

std::string_view restore_result_name(RestoreResult result) {
  switch (result) {
    case RestoreResult::Restored: return "Restored";
    case RestoreResult::OwnershipLost: return "OwnershipLost";
    case RestoreResult::Failed: return "Failed";
  }
  return "Failed";
}

std::uint64_t PasteThreadState::ms_since_epoch() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch).count());
}

ClipboardRestoreAnswer PasteThreadState::restore_event(RestoreEventKind kind, std::uint8_t value, bool carry) {
  ClipboardRestoreEvent event{.kind = kind, .now = ms_since_epoch()};
  if (kind == RestoreEventKind::begin) {
    event.mode = value;
    event.carry = carry;
  } else if (kind == RestoreEventKind::pasted) {
    event.dispatch_mark = value;
  }
  ClipboardRestoreAnswer answer = clipboard_restore_step(restore, event);
  restore = answer.state;
  return answer;
}

void update_landing_watch(InsertionServices& services, PasteThreadState& state, ClipboardTransaction& tx) {
  LandingWatch& watch = *tx.landing;
  bool tell_in_field = false;
  {
    // Closed first, then drained: a result sent before the close is never missed.
    const bool closed = !tx.field_watcher || tx.field_watcher->results_closed();
    const auto results = tx.field_watcher ? tx.field_watcher->drain_results() : std::vector<FieldWatchResult>{};
    const CellStatus cell = state.clip.cell().status();
    const Instant at = now();
    std::lock_guard lock(watch.mutex);
    for (const auto& result : results) {
      if (watch.decision == kUndecided && result.at < watch.deadline) {
        watch.fallback = result.fallback;
        watch.reported = result.verdict;
      }
    }
    if (closed && watch.reported == kUndecided && at < watch.deadline) watch.reported = kUnread;
    if (cell.holds_text && cell.reads > 0) watch.receipt_seen = true;
    if (watch.decision == kUndecided) {
      const bool past = at >= watch.deadline;
      if (watch.reported == kInField || watch.reported == kMissed) {
        watch.decision = watch.reported;
      } else if (watch.reported == kUndecided && !past) {
        // wait for the field watcher
      } else if (watch.receipt_seen) {
        watch.decision = watch.fallback;
      } else if (watch.receipt_expected) {
        if (past) watch.decision = kUnread;
      } else {
        watch.decision = kInField;
      }
    }
    tell_in_field = watch.decision == kInField && tx.landing_callback.has_value();
  }
  if (tell_in_field) {
    auto callback = std::move(*tx.landing_callback);
    tx.landing_callback.reset();
    if (callback.call) callback.call(delivery_value(kInField), 0);
  }
  services.landing_signal.wake_all();
}

void report_landing(ClipboardTransaction& tx, bool copied) {
  if (!tx.landing_callback) return;
  auto callback = std::move(*tx.landing_callback);
  tx.landing_callback.reset();
  if (callback.call) callback.call(delivery_value(tx.landing->read_decision()), copied ? 1 : 0);
}

bool completion_step(InsertionServices& services, PasteThreadState& state) {
  if (!state.transaction) return true;
  ClipboardTransaction& tx = *state.transaction;
  update_landing_watch(services, state, tx);
  std::uint8_t decision = kUndecided;
  bool reported_in_field = false;
  {
    std::lock_guard lock(tx.landing->mutex);
    decision = tx.landing->decision;
    reported_in_field = tx.landing->reported == kInField;
  }
  const ClipboardRestoreState& policy = state.restore;
  if (policy.transaction && policy.read_deadline && policy.dispatched != 0 &&
      (state.clip.cell().status().reads > 0 || reported_in_field)) {
    keep_answer(tx, state.restore_event(RestoreEventKind::read));
  }
  if (decision == kUndecided) return false;

  if (payload_gone(state, tx)) {
    close_lost(state);
    return true;
  }
  if (tx.last_action != A::restore && tx.last_action != A::restore_final) {
    keep_answer(tx, state.restore_event(RestoreEventKind::tick));
  }
  OriginalKind kind = tx.original;
  if (tx.last_action == A::restore) {
    kind = static_cast<OriginalKind>(tx.last_action_mode);
  } else if (tx.last_action == A::restore_final) {
    // The policy has closed its transaction by now; the kind is the one this
    // transaction recorded, so that an unread paste still gives the user's
    // content back.
    kind = policy.transaction ? static_cast<OriginalKind>(policy.mode) : tx.original;
  } else {
    if (tx.timer_pending) return false;
    report_landing(tx, false);
    state.transaction.reset();
    return true;
  }

  RestoreResult result = RestoreResult::Failed;
  bool copied = false;
  if (auto session = state.clip.open_with_retries()) {
    if (!state.clip.unchanged_since(tx.sequence_after_put) || !state.clip.owner_still_owns_clipboard()) {
      session->close();
      close_lost(state);
      return true;
    }
    state.clip.cell().take();
    if (decision != kInField && tx.landing_callback) {
      copied = state.clip.put_kept_copy(*session, tx.plan_text);
    } else if (kind == OriginalKind::Backup) {
      state.clip.restore_backup(*session, tx.backup);
    } else {
      (void)session->empty();
    }
    const std::uint32_t before_close = state.clip.clipboard().sequence_number();
    session->close();
    copied = copied && state.clip.owner_still_owns_clipboard() &&
             state.clip.clipboard().sequence_number() == before_close;
    result = RestoreResult::Restored;
  }
  if (tx.last_action == A::restore) {
    state.restore_event(RestoreEventKind::restored, static_cast<std::uint8_t>(result));
  }
  const auto after_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now() - tx.stored_at).count();
  log_paste(fmt::format("take=g{} clipboard: {}, copied={}, {}, after {} ms", tx.take, verdict_name(decision), copied,
                        restore_result_name(result), after_ms));
  report_landing(tx, copied);
  state.transaction.reset();
  return true;
}

std::optional<SavedOriginal> take_over_transaction(InsertionServices& services, PasteThreadState& state) {
  if (!state.transaction) return std::nullopt;
  ClipboardTransaction& tx = *state.transaction;
  update_landing_watch(services, state, tx);
  if (payload_gone(state, tx)) {
    state.restore_event(RestoreEventKind::ownership_lost);
    log_paste(fmt::format("take=g{} clipboard: a newer copy is kept, nothing restored", tx.take));
    report_landing(tx, false);
    state.transaction.reset();
    return std::nullopt;
  }
  report_landing(tx, false);
  SavedOriginal carried;
  carried.items = std::move(tx.backup);
  carried.kind = state.restore.transaction ? static_cast<OriginalKind>(state.restore.mode)
                                           : OriginalKind::TemporaryPayload;
  state.transaction.reset();
  return carried;
}

}  // namespace zuvo::hub::dictation::insertion
