#include "hub/dictation/pill/pet_view.h"

namespace zuvo::hub::dictation {

std::optional<PillState> pet_card(const PillState& s) {
  if (!is_card_kind(s)) return std::nullopt;
  return s;
}

}  // namespace zuvo::hub::dictation
