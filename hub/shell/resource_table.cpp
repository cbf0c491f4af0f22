#include "hub/shell/resource_table.h"

#include <utility>

namespace zuvo::hub::shell {

ResourceId ResourceTable::add(std::shared_ptr<void> resource) {
  std::lock_guard lock(mu_);
  const ResourceId id = next_++;
  items_.emplace(id, std::move(resource));
  return id;
}

bool ResourceTable::close(ResourceId id) {
  std::shared_ptr<void> released;
  {
    std::lock_guard lock(mu_);
    auto it = items_.find(id);
    if (it == items_.end()) return false;
    released = std::move(it->second);
    items_.erase(it);
  }
  return true;
}

void ResourceTable::clear() {
  std::map<ResourceId, std::shared_ptr<void>> released;
  {
    std::lock_guard lock(mu_);
    released.swap(items_);
  }
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mu_);
  return items_.size();
}

}  // namespace zuvo::hub::shell
