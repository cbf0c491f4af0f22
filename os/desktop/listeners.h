#pragma once
// Internal: a list of callbacks that a facility notifies without holding its
// own state lock. Each listener has its own (recursive) lock, held while it is
// called, so that cancelling waits for a running call to finish and a listener
// may cancel itself from inside its call.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "os/desktop/subscription.h"

namespace zuvo::os::detail {

template <class... Args>
class Listeners {
 public:
  using Callback = std::function<void(const Args&...)>;

  Subscription add(Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    {
      std::lock_guard lock(shared_->mutex);
      shared_->entries.push_back(entry);
    }
    std::weak_ptr<Shared> weak_shared = shared_;
    return Subscription([weak_shared, entry] {
      {
        std::lock_guard call_lock(entry->call_mutex);
        entry->alive = false;
      }
      if (auto shared = weak_shared.lock()) {
        std::lock_guard lock(shared->mutex);
        std::erase(shared->entries, entry);
      }
    });
  }

  // Calls every live listener in the order they were added.
  void notify(const Args&... args) const {
    std::vector<std::shared_ptr<Entry>> entries;
    {
      std::lock_guard lock(shared_->mutex);
      entries = shared_->entries;
    }
    for (const auto& entry : entries) {
      std::lock_guard call_lock(entry->call_mutex);
      if (entry->alive) entry->callback(args...);
    }
  }

 private:
  struct Entry {
    std::recursive_mutex call_mutex;
    bool alive = true;
    Callback callback;
  };
  struct Shared {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace zuvo::os::detail
