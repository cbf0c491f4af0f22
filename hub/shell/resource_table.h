#pragma once
// A window's table of resources that its page refers to by id: each one stays
// alive until the page closes it or the table is cleared (a new page starts,
// the window goes away). Thread-safe, under the table's own lock; a resource
// is released after the lock is let go, so its destructor may call back in.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace zuvo::hub::shell {

using ResourceId = std::uint32_t;

class ResourceTable {
 public:
  // Keeps `resource`; ids are never reused within a table.
  ResourceId add(std::shared_ptr<void> resource);
  // Releases the resource; false when the id is not open.
  bool close(ResourceId id);
  // Releases every resource.
  void clear();
  std::size_t size() const;

 private:
  mutable std::mutex mu_;
  ResourceId next_ = 1;
  std::map<ResourceId, std::shared_ptr<void>> items_;
};

}  // namespace zuvo::hub::shell
