#pragma once
// The pet: its application handle, its own view of the current take, and its window
// "lane-dictation-pet", which gets the view in the event "dictation://pet". Before pet_start every
// operation does nothing. Thread-safe: the pet's state sits behind one lock, never held while a
// window is touched or an event sent.

#include <cstdint>
#include <optional>
#include <string_view>

#include "hub/dictation/pill/pet_view.h"
#include "hub/dictation/pill/pill_state.h"
#include "hub/shell/app.h"

namespace zuvo::hub::dictation {

inline constexpr std::string_view kPetWindowLabel = "lane-dictation-pet";
inline constexpr std::string_view kPetEvent = "dictation://pet";

// What the pet shows: the pill's word state of the current take and the card beside it.
struct PetState {
  std::uint64_t take = 0;
  std::optional<PillState> word;  // none: the pet rests
  std::optional<PillState> card;  // a state of a card kind
};

// Keeps `app` as the pet's handle; a second call leaves the first (false).
bool pet_start(const shell::App& app);
std::optional<shell::App> pet_app_handle();

// The pet follows `state` of `take`: a card kind sets the card, a newer take clears it, every
// other kind becomes the word state; then the pet window is refreshed from the settings.
void update_pet_for_take(std::uint64_t take, const PillState& state);

// The view of `state` at `size` pixels. Pure.
PetView pill_state_label(const PetState& state, std::uint32_t size, bool top_fixed, bool leading_fixed);

// The view of the pet's current state, built under the pet's lock.
PetView current_pet_view(std::uint32_t size);

// Opens the pet window when it is missing, shows it and sends it `view`. Failures write a stage
// line and are otherwise ignored.
void apply_pet_view(shell::App& app, const PetView& view);

}  // namespace zuvo::hub::dictation
