#include "hub/dictation/take/links/delivery_receipts.h"

#include <utility>

namespace zuvo::hub::dictation::take {

void DeliveryReceipts::trim_locked() {
  while (entries_.size() > kMaxDeliveryReceipts) entries_.erase(entries_.begin());
}

void DeliveryReceipts::wait_for(TakeId take, ReceiptListener listener) {
  std::map<TakeId, Entry> dropped;  // released after the lock
  std::lock_guard lock(mu_);
  entries_[take] = Entry{std::move(listener), std::nullopt};
  while (entries_.size() > kMaxDeliveryReceipts) dropped.insert(entries_.extract(entries_.begin()));
}

bool DeliveryReceipts::waiting(TakeId take) const {
  std::lock_guard lock(mu_);
  return entries_.contains(take);
}

bool DeliveryReceipts::fire(TakeId take, DeliveryReceipt receipt) {
  Entry entry;
  {
    std::lock_guard lock(mu_);
    auto node = entries_.extract(take);
    trim_locked();
    if (node.empty()) return false;
    entry = std::move(node.mapped());
  }
  if (entry.listener) entry.listener(receipt);
  return true;
}

bool DeliveryReceipts::retain(TakeId take, std::string app, std::string text) {
  std::optional<std::pair<std::string, std::string>> earlier;  // released after the lock
  std::lock_guard lock(mu_);
  auto it = entries_.find(take);
  if (it == entries_.end()) return false;
  earlier = std::exchange(it->second.retained, std::pair{std::move(app), std::move(text)});
  return true;
}

bool DeliveryReceipts::fire_retained(TakeId take, std::string_view status) {
  Entry entry;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(take);
    if (it == entries_.end() || !it->second.retained) return false;
    entry = std::move(it->second);
    entries_.erase(it);
  }
  auto [app, text] = std::move(*entry.retained);
  if (entry.listener) entry.listener(DeliveryReceipt{std::string(status), std::move(app), std::move(text)});
  return true;
}

std::size_t DeliveryReceipts::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

DeliveryReceipts& delivery_receipts() {
  static DeliveryReceipts receipts;
  return receipts;
}

}  // namespace zuvo::hub::dictation::take
