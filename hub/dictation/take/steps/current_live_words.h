#pragma once
// The current take's live words: the latest text the cloud heard for the take that is starting
// or running, and whether it changed since it was last taken. Reset when a take starts; written
// by the take step thread; read by whoever shows the words. One lock; thread-safe.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

struct LiveWordsSnapshot {
  bool active = false;
  TakeId take = 0;
  std::string text;
  bool changed = false;
  friend bool operator==(const LiveWordsSnapshot&, const LiveWordsSnapshot&) = default;
};

class CurrentLiveWords {
 public:
  // Makes the record active for `take` with no text.
  void reset(TakeId take);
  // Makes the record inactive.
  void clear();
  // When the record is active for `take` and holds another text: stores `text`, marks it
  // changed and answers true.
  bool update(TakeId take, std::string_view text);
  LiveWordsSnapshot snapshot() const;
  // The text when it changed since the last call (clearing the mark); none otherwise.
  std::optional<std::string> take_changed();

 private:
  mutable std::mutex mu_;  // guards state_
  LiveWordsSnapshot state_;
};

// The process-wide record.
CurrentLiveWords& current_live_words();

}  // namespace zuvo::hub::dictation::take
