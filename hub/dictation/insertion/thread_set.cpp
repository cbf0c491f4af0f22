#include "hub/dictation/insertion/thread_set.h"

#include <atomic>
#include <optional>
#include <utility>

namespace zuvo::hub::dictation::insertion {

ThreadSet::~ThreadSet() { stop_all(); }

bool ThreadSet::spawn(std::string name, base::NamedThread::Body body) {
  std::vector<std::unique_ptr<Entry>> finished;
  auto entry = std::make_unique<Entry>();
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    std::erase_if(entries_, [&](std::unique_ptr<Entry>& e) {
      if (!e->done->load()) return false;
      finished.push_back(std::move(e));
      return true;
    });
    auto thread = base::NamedThread::spawn(
        std::move(name), [done = entry->done, body = std::move(body)](std::stop_token stop) mutable {
          struct MarkDone {
            std::atomic<bool>& flag;
            ~MarkDone() { flag.store(true); }
          } mark{*done};
          body(stop);
        });
    if (!thread) return false;
    entry->thread.emplace(std::move(*thread));
    entries_.push_back(std::move(entry));
  }
  finished.clear();  // joins outside the lock
  return true;
}

void ThreadSet::stop_all() {
  std::vector<std::unique_ptr<Entry>> all;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    all = std::move(entries_);
  }
  for (auto& e : all) e->thread->request_stop();
  all.clear();
}

}  // namespace zuvo::hub::dictation::insertion
