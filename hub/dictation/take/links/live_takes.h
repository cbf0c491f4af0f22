#pragma once
// The registry of live takes: one entry per running take with two flags, and one listener that
// hears a live take's words. An entry is made when the take starts; the first flag lets the
// listener hear the take, the second marks the take (the listener then no longer hears it). One
// lock guards the registry; the listener is always called after it is released. Thread-safe.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

struct LiveTakeFlags {
  bool first = false;
  bool second = false;
};

using LiveWordsListener = std::function<void(TakeId, std::string_view text)>;

class LiveTakeRegistry {
 public:
  // Adds or replaces the take's entry.
  void enter(TakeId take, LiveTakeFlags flags);
  void leave(TakeId take);
  // True while the take has an entry.
  bool is_live(TakeId take) const;
  std::optional<LiveTakeFlags> flags(TakeId take) const;
  // None removes the listener.
  void set_listener(std::optional<LiveWordsListener> listener);
  // Hands `text` to the listener when one is set and the take's entry has its first flag set and
  // its second clear; true when it was called.
  bool notify_live_words(TakeId take, std::string_view text) const;

 private:
  mutable std::mutex mu_;  // guards entries_ and listener_
  std::map<TakeId, LiveTakeFlags> entries_;
  std::shared_ptr<const LiveWordsListener> listener_;
};

// The process-wide registry.
LiveTakeRegistry& live_take_registry();

// The identifiers of `takes` (walked in ascending order) whose registry entry exists and has its
// second flag set; the registry's lock is taken once per identifier.
template <class Table>
std::vector<TakeId> takes_marked_live(const Table& takes, const LiveTakeRegistry& registry = live_take_registry()) {
  std::vector<TakeId> marked;
  for (const auto& entry : takes) {
    const TakeId take = entry.first;
    if (auto f = registry.flags(take); f && f->second) marked.push_back(take);
  }
  return marked;
}

}  // namespace zuvo::hub::dictation::take
