#include "hub/platform/session_gate/session_gate.h"

#include <utility>

#include "base/log.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {

bool SessionStoreSlot::claim() {
  State expected = State::empty;
  return state_.compare_exchange_strong(expected, State::filling, std::memory_order_acq_rel);
}

bool SessionStoreSlot::fill(std::unique_ptr<SessionStore> store) {
  if (!store) return fill_unavailable();
  if (!claim()) return false;
  {
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
  }
  state_.store(State::open, std::memory_order_release);
  return true;
}

bool SessionStoreSlot::fill_unavailable() {
  if (!claim()) return false;
  state_.store(State::unavailable, std::memory_order_release);
  return true;
}

std::expected<Admission, StoreFailure> SessionStoreSlot::with_store(
    const std::function<std::expected<Admission, StoreFailure>(SessionStore&)>& admit) {
  if (state_.load(std::memory_order_acquire) != State::open) return std::unexpected(StoreFailure::unavailable);
  std::lock_guard lock(mutex_);
  return admit(*store_);
}

base::Result<Admission> session_store_admit_capture(const RequireSession& require_session,
                                                    SessionStoreSlot& slot, const TakeIdentity& identity,
                                                    CaptureSource source) {
  std::optional<Session> session;
  if (auto resolved = require_session(); resolved) {
    session = std::move(*resolved);
  } else if (resolved.error().code != "not_signed_in") {
    return std::unexpected(std::move(resolved.error()));
  }
  if (!slot.filled()) return std::unexpected(refusal_of(StoreFailure::unavailable));
  auto admitted = slot.with_store(
      [&](SessionStore& store) { return store.admit(session, identity, std::move(source)); });
  if (!admitted) return std::unexpected(refusal_of(admitted.error()));
  return std::move(*admitted);
}

void open_session_store_at_start(SessionStoreSlot& slot,
                                 const std::function<base::Result<std::unique_ptr<SessionStore>>()>& open) {
  auto store = open();
  if (store && *store) {
    slot.fill(std::move(*store));
    stage_log_write("session", "outcome=open");
    return;
  }
  const std::string reason = store ? "no store" : store.error().message.empty() ? store.error().code
                                                                                   : store.error().message;
  base::log::for_module("zuvo_hub_lib::platform::session").warn("the session store could not be opened: {}", reason);
  stage_log_write("session", "outcome=unavailable");
  slot.fill_unavailable();
}

}  // namespace zuvo::hub::platform
