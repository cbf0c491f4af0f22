#include "hub/dictation/take/parts/live_parts_registry.h"

#include <vector>

namespace zuvo::hub::dictation::take {

void LivePartsRegistry::insert(TakeId take, LivePartsEntry entry) {
  std::vector<LivePartsEntry> dropped;  // released after the lock
  {
    std::lock_guard lock(mu_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->first + 16 <= take) {
        dropped.push_back(std::move(it->second));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    if (auto it = entries_.find(take); it != entries_.end()) {
      dropped.push_back(std::move(it->second));
      it->second = std::move(entry);
    } else {
      entries_.emplace(take, std::move(entry));
    }
  }
}

std::unique_ptr<LivePartsStop> LivePartsRegistry::take_stop(TakeId take) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(take);
  if (it == entries_.end()) return nullptr;
  return std::move(it->second.stop);
}

bool LivePartsRegistry::contains(TakeId take) const {
  std::lock_guard lock(mu_);
  return entries_.contains(take);
}

bool LivePartsRegistry::thread_started(TakeId take) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(take);
  return it != entries_.end() && it->second.thread_started;
}

std::size_t LivePartsRegistry::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

LivePartsRegistry& live_parts_registry() {
  static LivePartsRegistry registry;
  return registry;
}

}  // namespace zuvo::hub::dictation::take
