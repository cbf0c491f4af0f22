#include "hub/dictation/take/delivery/published_take_pill.h"

#include "hub/dictation/pill/pet.h"
#include "hub/dictation/pill/pill_publication.h"
#include "hub/platform/sign_in/sign_in.h"

namespace zuvo::hub::dictation::take {

PublishedTakePill::PublishedTakePill(std::function<void(TakeId, std::uint8_t)> play_cue)
    : play_cue_(std::move(play_cue)) {}

void PublishedTakePill::post(TakeId take, PillState message) { publish_take_pill_state(take, std::move(message)); }

void PublishedTakePill::offer_copy(TakeId take, std::string text, std::string message, std::string second_text) {
  publish_kept_dictation(take, std::move(text), std::move(message), std::move(second_text));
}

void PublishedTakePill::sound_cue(TakeId take, std::uint8_t event) {
  if (play_cue_) play_cue_(take, event);
}

void PublishedTakePill::pet_success(TakeId take) { update_pet_for_take(take, PillState{PillInserted{}}); }

std::optional<std::string> signed_in_account_now() {
  const auto session = platform::current_session();
  if (session.kind != platform::SessionLookupKind::signed_in || !session.key) return std::nullopt;
  return session.key->account;
}

}  // namespace zuvo::hub::dictation::take
