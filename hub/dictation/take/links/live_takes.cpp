#include "hub/dictation/take/links/live_takes.h"

namespace zuvo::hub::dictation::take {

void LiveTakeRegistry::enter(TakeId take, LiveTakeFlags flags) {
  std::lock_guard lock(mu_);
  entries_[take] = flags;
}

void LiveTakeRegistry::leave(TakeId take) {
  std::lock_guard lock(mu_);
  entries_.erase(take);
}

bool LiveTakeRegistry::is_live(TakeId take) const {
  std::lock_guard lock(mu_);
  return entries_.contains(take);
}

std::optional<LiveTakeFlags> LiveTakeRegistry::flags(TakeId take) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(take);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void LiveTakeRegistry::set_listener(std::optional<LiveWordsListener> listener) {
  auto next = listener && *listener ? std::make_shared<const LiveWordsListener>(std::move(*listener)) : nullptr;
  std::lock_guard lock(mu_);
  listener_ = std::move(next);
}

bool LiveTakeRegistry::notify_live_words(TakeId take, std::string_view text) const {
  std::shared_ptr<const LiveWordsListener> listener;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(take);
    if (!listener_ || it == entries_.end() || !it->second.first || it->second.second) return false;
    listener = listener_;
  }
  (*listener)(take, text);
  return true;
}

LiveTakeRegistry& live_take_registry() {
  static LiveTakeRegistry registry;
  return registry;
}

}  // namespace zuvo::hub::dictation::take
