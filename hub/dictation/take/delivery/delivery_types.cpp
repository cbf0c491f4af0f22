#include "hub/dictation/take/delivery/delivery_types.h"

namespace zuvo::hub::dictation::take {

std::string_view typed_verdict_name(TypedVerdict verdict) {
  switch (verdict) {
    case TypedVerdict::Posted:
      return "Posted";
    case TypedVerdict::Failed:
      return "Failed";
    case TypedVerdict::Ambiguous:
      return "Ambiguous";
  }
  return "Failed";
}

bool check_words_arrived(CheckVerdict verdict) { return verdict == 0 || verdict == 2; }

DeliveryState DeliveryState::not_inserted(std::optional<std::string> reason) {
  return {Kind::not_inserted, reason ? std::move(*reason) : std::string(kInsertionRejected)};
}

std::string delivery_state_text(const DeliveryState& state) {
  switch (state.kind) {
    case DeliveryState::Kind::typed:
      return "typed";
    case DeliveryState::Kind::uncertain:
      return "uncertain";
    case DeliveryState::Kind::not_inserted:
      return "not inserted (" + state.reason + ")";
  }
  return "uncertain";
}

}  // namespace zuvo::hub::dictation::take
