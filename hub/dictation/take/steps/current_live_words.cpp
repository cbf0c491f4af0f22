#include "hub/dictation/take/steps/current_live_words.h"

namespace zuvo::hub::dictation::take {

void CurrentLiveWords::reset(TakeId take) {
  std::lock_guard lock(mu_);
  state_ = LiveWordsSnapshot{true, take, {}, false};
}

void CurrentLiveWords::clear() {
  std::lock_guard lock(mu_);
  state_ = LiveWordsSnapshot{};
}

bool CurrentLiveWords::update(TakeId take, std::string_view text) {
  std::lock_guard lock(mu_);
  if (!state_.active || state_.take != take || state_.text == text) return false;
  state_.text = text;
  state_.changed = true;
  return true;
}

LiveWordsSnapshot CurrentLiveWords::snapshot() const {
  std::lock_guard lock(mu_);
  return state_;
}

std::optional<std::string> CurrentLiveWords::take_changed() {
  std::lock_guard lock(mu_);
  if (!state_.changed) return std::nullopt;
  state_.changed = false;
  return state_.text;
}

CurrentLiveWords& current_live_words() {
  static CurrentLiveWords record;
  return record;
}

}  // namespace zuvo::hub::dictation::take
