#pragma once
// The short-lived threads of the insertion road (field watchers, Return and
// context threads). The system runs them detached; here one owner keeps them
// so that they end, and are joined, before the desktop they read goes away.
// Thread-safe.

#include <atomic>
#include <memory>
#include <optional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "base/named_thread.h"

namespace zuvo::hub::dictation::insertion {

class ThreadSet {
 public:
  ThreadSet() = default;
  ThreadSet(const ThreadSet&) = delete;
  ThreadSet& operator=(const ThreadSet&) = delete;
  ~ThreadSet();  // asks every thread to stop and joins it

  // Starts a named thread; false when it cannot start. Finished threads are
  // joined on the way.
  bool spawn(std::string name, base::NamedThread::Body body);
  // Asks every thread to stop and joins them all.
  void stop_all();

 private:
  struct Entry {
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::optional<base::NamedThread> thread{};
  };
  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool stopped_ = false;
};

}  // namespace zuvo::hub::dictation::insertion
