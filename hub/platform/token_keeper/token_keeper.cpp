#include "hub/platform/token_keeper/token_keeper.h"

#include <utility>

namespace zuvo::hub::platform {

void KeeperCell::stop() {
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
  }
  cv_.notify_all();
}

bool KeeperCell::stopped() const {
  std::lock_guard lock(mu_);
  return stopped_;
}

void KeeperCell::wake() {
  {
    std::lock_guard lock(mu_);
    woken_ = true;
  }
  cv_.notify_all();
}

bool KeeperCell::wait_for_stop(std::chrono::milliseconds period) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, period, [this] { return stopped_ || woken_; });
  woken_ = false;
  return stopped_;
}

bool DictationSocketState::is_current(const std::shared_ptr<KeeperCell>& cell) {
  std::lock_guard lock(mu);
  return keeper.lock() == cell;
}

void token_keeper_loop(const TokenKeeperSettings& settings, const std::shared_ptr<KeeperCell>& cell,
                       DictationSocketState& state) {
  while (!cell->stopped() && state.is_current(cell)) {
    if (settings.keep_token) settings.keep_token(state);
    if (cell->wait_for_stop(settings.period)) break;
  }
}

base::Result<TokenKeeper> start_token_keeper(std::shared_ptr<DictationSocketState> state,
                                             TokenKeeperSettings settings, base::ThreadOptions options) {
  auto cell = std::make_shared<KeeperCell>();
  std::shared_ptr<KeeperCell> replaced;
  {
    std::lock_guard lock(state->mu);
    replaced = state->keeper.lock();
    state->keeper = cell;
  }
  // The keeper that lost its place notices now rather than at the end of its wait.
  if (replaced) replaced->wake();
  auto thread = base::NamedThread::spawn(
      "zuvo-token-keeper",
      [settings = std::move(settings), cell, state](std::stop_token stop) {
        // A stop of the thread handle also ends the wait on the cell.
        std::stop_callback on_stop(stop, [&cell] { cell->stop(); });
        token_keeper_loop(settings, cell, *state);
      },
      options);
  if (!thread) return std::unexpected(thread.error());
  return TokenKeeper{std::move(cell), std::move(*thread)};
}

}  // namespace zuvo::hub::platform
