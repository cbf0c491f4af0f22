#pragma once
// The hosted session's item store: small protected items under text keys, answering the
// provider-keychain statuses the hosted session reasons with. Implementations are used from one
// thread at a time (the hosted session's owner serialises them).

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::identity {

inline constexpr int kItemDone = 0;
inline constexpr int kItemMissing = -25300;
inline constexpr int kItemFailed = -26276;

struct ItemRead {
  int status = kItemMissing;
  std::string bytes;  // with kItemDone
};

class HostedItemStore {
 public:
  virtual ~HostedItemStore() = default;
  // True when the item's file exists, whatever its content.
  virtual bool exists(std::string_view key) = 0;
  virtual ItemRead read(std::string_view key) = 0;
  // kItemDone or kItemFailed.
  virtual int write(std::string_view key, std::string_view bytes) = 0;
  // kItemDone when removed or already missing, else kItemFailed.
  virtual int remove(std::string_view key) = 0;
};

}  // namespace zuvo::desktop::identity
