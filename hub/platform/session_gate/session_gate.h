#pragma once
// The one gate through which every capture is admitted by the session store. The store lives in
// a slot filled once per run at start-up: with the open store, or with the unavailable state
// that stays until the hub restarts. Thread-safe: one lock guards the store; admissions are
// serialised by it, and the session is resolved before it is taken.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/error.h"
#include "hub/platform/session_gate/session_store.h"

namespace zuvo::hub::platform {

class SessionStoreSlot {
 public:
  // Each fills an empty slot and answers true; a filled slot is left as it is (false).
  bool fill(std::unique_ptr<SessionStore> store);
  bool fill_unavailable();
  bool filled() const { return state_.load(std::memory_order_acquire) != State::empty; }

  // Runs `admit` on the open store under the lock; `unavailable` when the slot holds the
  // unavailable state or was never filled.
  std::expected<Admission, StoreFailure> with_store(
      const std::function<std::expected<Admission, StoreFailure>(SessionStore&)>& admit);

 private:
  enum class State : std::uint8_t { empty, filling, unavailable, open };
  bool claim();
  std::atomic<State> state_{State::empty};
  std::mutex mutex_;  // guards store_
  std::unique_ptr<SessionStore> store_;
};

// `require_session`: the session, or an error whose code "not_signed_in" means nobody is.
using RequireSession = std::function<base::Result<Session>()>;

// Admits a capture: the admission, a refusal of the table (code and sentence), or the error of
// `require_session` unchanged when its code is not "not_signed_in". The source is dropped on
// every refusal.
base::Result<Admission> session_store_admit_capture(const RequireSession& require_session,
                                                    SessionStoreSlot& slot, const TakeIdentity& identity,
                                                    CaptureSource source);

// Start-up: fills the slot with the store `open` gives, or, when it fails, logs "the session
// store could not be opened: <reason>" under `zuvo_hub_lib::platform::session`, writes the stage
// "session" "outcome=unavailable" and fills the slot with the unavailable state.
void open_session_store_at_start(SessionStoreSlot& slot,
                                 const std::function<base::Result<std::unique_ptr<SessionStore>>()>& open);

}  // namespace zuvo::hub::platform
