#include "hub/dictation/insertion/restore_policy.h"

#include <algorithm>
#include <limits>

namespace zuvo::hub::dictation::insertion {
namespace {

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool reached(const std::optional<std::uint64_t>& at, std::uint64_t now) { return at && now >= *at; }

void close_transaction(ClipboardRestoreState& s) {
  s.transaction = false;
  s.dispatched_at.reset();
  s.restore_floor.reset();
  s.restore_at.reset();
  s.read_deadline.reset();
  s.dispatch_deadline.reset();
  s.restore_issued = false;
  s.dispatched = 0;
}

ClipboardRestoreAnswer answer(ClipboardRestoreState state, bool accepted, const char* reason = nullptr) {
  ClipboardRestoreAnswer a;
  a.state = std::move(state);
  a.accepted = accepted;
  if (reason) a.reason = reason;
  return a;
}

ClipboardRestoreAnswer open_transaction(const ClipboardRestoreState& old, const ClipboardRestoreEvent& e) {
  ClipboardRestoreState s = old;
  const bool carry = old.transaction && !old.restore_issued && e.carry;
  s.transaction = true;
  s.id = s.next_id;
  s.next_id = s.next_id == std::numeric_limits<std::uint64_t>::max() ? 1 : s.next_id + 1;
  s.mode = carry ? old.mode : e.mode;
  s.begun_at = e.now;
  s.dispatch_deadline = add_sat(e.now, 1500);
  s.dispatched_at.reset();
  s.restore_floor.reset();
  s.restore_at.reset();
  s.read_deadline.reset();
  s.restore_issued = false;
  s.dispatched = 0;
  return answer(std::move(s), true, carry ? "carried_original_forward" : nullptr);
}

ClipboardRestoreAnswer step(const ClipboardRestoreState& in, const ClipboardRestoreEvent& e) {
  using K = RestoreEventKind;
  using A = ClipboardRestoreAction;
  ClipboardRestoreState s = in;
  if (!s.transaction) {
    switch (e.kind) {
      case K::begin:
        if (s.stopped) return answer(s, false, "stopped");
        return open_transaction(s, e);
      case K::tick: return answer(s, true, "idle");
      case K::stop: s.stopped = true; return answer(s, true, "idle");
      case K::preempted_by_copy: return answer(s, true, "no_transaction");
      default: return answer(s, false, "no_transaction");
    }
  }
  switch (e.kind) {
    case K::begin:
      if (s.stopped) return answer(s, false, "stopped");
      if (s.restore_issued || (s.dispatched != 0 && !s.read_deadline && s.restore_at)) return open_transaction(s, e);
      return answer(s, false, "predecessor_unread");
    case K::pasted:
      if (s.restore_issued || s.dispatched != 0) return answer(s, false, "already_dispatched");
      s.dispatched = e.dispatch_mark.value_or(1);
      s.dispatched_at = e.now;
      s.restore_floor = add_sat(e.now, 450);
      s.read_deadline = add_sat(e.now, 1500);
      s.dispatch_deadline.reset();
      return answer(s, true);
    case K::not_pasted:
      if (s.dispatched != 0) return answer(s, true, "read_wait_kept_after_post");
      if (!s.restore_issued) {
        s.restore_issued = true;
        auto a = answer(s, true);
        a.action = A::restore;
        a.action_mode = s.mode;
        a.action_id = s.id;
        return a;
      }
      return answer(s, true);
    case K::read:
      if (s.dispatched == 0) return answer(s, false, "not_dispatched");
      if (s.read_deadline) {
        const std::uint64_t soon = add_sat(e.now, 50);
        s.restore_at = s.restore_floor ? std::max(soon, *s.restore_floor) : soon;
      }
      s.read_deadline.reset();
      return answer(s, true);
    case K::preempted_by_copy: {
      const bool issued = s.restore_issued;
      const std::uint64_t id = s.id;
      close_transaction(s);
      auto a = answer(s, true);
      if (!issued) {
        a.action = A::discard;
        a.action_id = id;
      }
      a.note = "preemptedByCopy";
      return a;
    }
    case K::ownership_lost: {
      const std::uint64_t id = s.id;
      close_transaction(s);
      auto a = answer(s, true);
      a.action = A::discard;
      a.action_id = id;
      a.note = "ownershipLost";
      return a;
    }
    case K::tick:
      if (!s.restore_issued && s.read_deadline &&
          (reached(s.read_deadline, e.now) || reached(s.read_wait_until, e.now))) {
        const std::uint64_t id = s.id;
        close_transaction(s);
        s.read_wait_until.reset();
        auto a = answer(s, true, "unread");
        a.action = A::restore_final;
        a.action_id = id;
        return a;
      }
      if (reached(s.restore_at, e.now) || (s.dispatched == 0 && reached(s.dispatch_deadline, e.now)) ||
          reached(s.read_wait_until, e.now)) {
        if (!s.restore_issued) {
          s.restore_issued = true;
          auto a = answer(s, true);
          a.action = A::restore;
          a.action_mode = s.mode;
          a.action_id = s.id;
          return a;
        }
        return answer(s, true);
      }
      return answer(s, true, "not_due");
    case K::stop:
      s.stopped = true;
      if (s.restore_issued) return answer(s, true, "cleanup_in_flight");
      if (s.dispatched != 0) {
        s.read_wait_until = add_sat(e.now, 2000);
        return answer(s, true, "read_wait_kept");
      }
      {
        s.restore_issued = true;
        auto a = answer(s, true);
        a.action = A::restore;
        a.action_mode = s.mode;
        a.action_id = s.id;
        return a;
      }
    case K::restored:
      if (!s.restore_issued) return answer(s, false, "no_restore_issued");
      close_transaction(s);
      s.read_wait_until.reset();
      return answer(s, true);
  }
  return answer(s, false);
}

}  // namespace

std::optional<std::uint64_t> clipboard_restore_wake(const ClipboardRestoreState& s) {
  if (!s.transaction || s.restore_issued) return std::nullopt;
  std::optional<std::uint64_t> wake;
  for (const auto& t : {s.restore_at, s.read_deadline, s.dispatch_deadline, s.read_wait_until}) {
    if (t && (!wake || *t < *wake)) wake = t;
  }
  return wake;
}

ClipboardRestoreAnswer clipboard_restore_step(const ClipboardRestoreState& state, const ClipboardRestoreEvent& event) {
  ClipboardRestoreAnswer a = step(state, event);
  a.wake = clipboard_restore_wake(a.state);
  return a;
}

}  // namespace zuvo::hub::dictation::insertion
