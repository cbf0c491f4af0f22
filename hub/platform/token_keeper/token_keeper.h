#pragma once
// The dictation socket's token keeper: at most one live keeper per socket
// state. Starting a keeper takes the place of the previous one, which is woken
// at once, notices that its cell is no longer the current one and ends.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "base/error.h"
#include "base/named_thread.h"

namespace zuvo::hub::platform {

// A keeper's stop handle: owned by its thread, referred to weakly by the
// socket state. Thread-safe.
class KeeperCell {
 public:
  void stop();
  bool stopped() const;
  // Ends the current wait early without stopping, so the keeper looks again now.
  void wake();
  // Waits up to `period`, or until stop() or wake(); true when stopped.
  bool wait_for_stop(std::chrono::milliseconds period);

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  bool woken_ = false;
};

// What the keepers share with the dictation socket. Its lock is held only
// while the weak reference is swapped or compared.
struct DictationSocketState {
  std::mutex mu;
  std::weak_ptr<KeeperCell> keeper;

  bool is_current(const std::shared_ptr<KeeperCell>& cell);
};

struct TokenKeeperSettings {
  std::chrono::milliseconds period{30'000};  // how often the keeper looks at the token
  // One round's work while the keeper is current; none keeps nothing yet.
  std::function<void(DictationSocketState&)> keep_token;
};

struct TokenKeeper {
  std::shared_ptr<KeeperCell> cell;
  base::NamedThread thread;  // "zuvo-token-keeper"
};

// Makes a new cell current and starts "zuvo-token-keeper" on it. When the
// thread cannot start the new cell is dropped (the state then points at
// nothing) and the error is answered.
// `options` are the thread's (tests ask for a stack that cannot be had).
base::Result<TokenKeeper> start_token_keeper(std::shared_ptr<DictationSocketState> state,
                                             TokenKeeperSettings settings, base::ThreadOptions options = {});

// The keeper's body: a round every period while its cell is current and not stopped.
void token_keeper_loop(const TokenKeeperSettings& settings, const std::shared_ptr<KeeperCell>& cell,
                       DictationSocketState& state);

}  // namespace zuvo::hub::platform
