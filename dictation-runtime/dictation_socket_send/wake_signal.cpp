#include "dictation-runtime/dictation_socket_send/wake_signal.h"

#include <optional>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace zuvo::dictation_runtime {

void WakeOneSignal::wake() {
  std::optional<Waiter> first;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      permit_ = true;
      return;
    }
    first.emplace(std::move(waiters_.front()));
    waiters_.pop_front();
  }
  first->complete(true);
}

bool WakeOneSignal::has_permit() const {
  std::lock_guard lock(mutex_);
  return permit_;
}

template <class Handler>
void WakeOneSignal::start(Handler handler) {
  auto slot = boost::asio::get_associated_cancellation_slot(handler);
  auto executor = boost::asio::get_associated_executor(handler);
  // Completion always goes through the waiter's executor, so the slot is cleared on the thread
  // that emits its cancellations.
  auto complete = [handler = std::move(handler), slot, executor](bool woken) mutable {
    boost::asio::post(executor, [handler = std::move(handler), slot, woken]() mutable {
      if (slot.is_connected()) slot.clear();
      std::move(handler)(woken ? boost::system::error_code()
                               : boost::system::error_code(boost::asio::error::operation_aborted));
    });
  };
  std::uint64_t id = 0;
  {
    std::unique_lock lock(mutex_);
    if (permit_) {
      permit_ = false;
      lock.unlock();
      complete(true);
      return;
    }
    id = next_id_++;
    waiters_.push_back(Waiter{id, std::move(complete)});
  }
  if (slot.is_connected()) {
    slot.assign([weak = weak_from_this(), id](boost::asio::cancellation_type type) {
      if (type == boost::asio::cancellation_type::none) return;
      if (auto self = weak.lock()) self->cancel(id);
    });
  }
}

void WakeOneSignal::cancel(std::uint64_t id) {
  std::optional<Waiter> found;
  {
    std::lock_guard lock(mutex_);
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
      if (it->id == id) {
        found.emplace(std::move(*it));
        waiters_.erase(it);
        break;
      }
    }
  }
  if (found) found->complete(false);
}

boost::asio::awaitable<bool> WakeOneSignal::wait() {
  // Only trivially destructible temporaries in the co_await expression: g++ 12 may destroy
  // others twice there. `self` keeps the signal alive while the wait runs.
  const auto self = shared_from_this();
  const auto initiation = [signal = this](auto handler) { signal->start(std::move(handler)); };
  constexpr auto token = boost::asio::as_tuple(boost::asio::use_awaitable);
  auto [error] =
      co_await boost::asio::async_initiate<decltype(token), void(boost::system::error_code)>(initiation, token);
  co_return !error;
}

}  // namespace zuvo::dictation_runtime
