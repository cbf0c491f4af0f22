#pragma once
// Windows session, power and display notices (lock, sleep, unlock, log-on, console and remote
// connect, resume, display change) as the hook window receives them. The scripted source lets
// tests and the headless hub raise them. Listeners run on the raising thread, each after the
// previous one returned. Thread-safe.

#include <cstdint>
#include <functional>

#include "os/desktop/listeners.h"
#include "os/desktop/subscription.h"

namespace zuvo::os {

enum class SessionNotice : std::uint8_t {
  session_lock = 0,
  system_sleep = 1,
  session_unlock = 2,
  session_logon = 3,
  session_consoleconnect = 4,
  session_remoteconnect = 5,
  resume = 6,
  display_change = 7,
};

using SessionListener = std::function<void(SessionNotice)>;

class SessionNotices {
 public:
  virtual ~SessionNotices() = default;
  // Calls `listener` for every later notice until the subscription is reset.
  virtual Subscription subscribe(SessionListener listener) = 0;
};

class ScriptedSessionNotices final : public SessionNotices {
 public:
  Subscription subscribe(SessionListener listener) override { return listeners_.add(std::move(listener)); }
  // --- script side: Windows sends a notice.
  void raise(SessionNotice notice) { listeners_.notify(notice); }

 private:
  detail::Listeners<SessionNotice> listeners_;
};

}  // namespace zuvo::os
