#pragma once
// The process-wide registry of the live-parts threads of takes decoded on this PC. Each entry
// keeps whether its thread started and the stop sender whose drop stops the thread. One lock
// guards the map, held briefly; stop senders are dropped after it is released. Thread-safe.

#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <unordered_map>

#include "hub/dictation/take/runtime/take_step.h"

namespace zuvo::hub::dictation::take {

// The sending end of a live-parts thread's stop channel: dropping it stops the thread.
class LivePartsStop {
 public:
  LivePartsStop() = default;
  LivePartsStop(const LivePartsStop&) = delete;
  LivePartsStop& operator=(const LivePartsStop&) = delete;
  ~LivePartsStop() { source_.request_stop(); }
  std::stop_token token() const { return source_.get_token(); }

 private:
  std::stop_source source_;
};

struct LivePartsEntry {
  bool thread_started = false;
  std::unique_ptr<LivePartsStop> stop;
};

class LivePartsRegistry {
 public:
  // Drops every entry whose id plus 16 is at most `take` (their threads stop), then puts the new
  // entry in place of any under the same id.
  void insert(TakeId take, LivePartsEntry entry);
  // Takes the take's stop sender out of its entry; none when there is none.
  std::unique_ptr<LivePartsStop> take_stop(TakeId take);
  bool contains(TakeId take) const;
  bool thread_started(TakeId take) const;
  std::size_t size() const;

 private:
  mutable std::mutex mu_;  // guards entries_
  std::unordered_map<TakeId, LivePartsEntry> entries_;
};

LivePartsRegistry& live_parts_registry();

}  // namespace zuvo::hub::dictation::take
