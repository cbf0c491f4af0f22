#pragma once
// The delivery outcome's pill as the hub has it: messages and copy offers go through the pill
// publication, the pet gets its success at once. The sound cue player is handed in (none: no
// sounds). Any thread.

#include <functional>
#include <optional>
#include <string>

#include "hub/dictation/take/delivery/delivery_services.h"

namespace zuvo::hub::dictation::take {

class PublishedTakePill final : public TakePill {
 public:
  explicit PublishedTakePill(std::function<void(TakeId, std::uint8_t)> play_cue = {});
  void post(TakeId take, PillState message) override;
  // The offer is the kept dictation; `second_text` is its History entry.
  void offer_copy(TakeId take, std::string text, std::string message, std::string second_text) override;
  void sound_cue(TakeId take, std::uint8_t event) override;
  void pet_success(TakeId take) override;

 private:
  std::function<void(TakeId, std::uint8_t)> play_cue_;
};

// The signed-in account's identifier from the hub's sign-in; none while nobody is signed in.
std::optional<std::string> signed_in_account_now();

}  // namespace zuvo::hub::dictation::take
