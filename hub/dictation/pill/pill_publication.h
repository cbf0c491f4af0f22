#pragma once
// The one way a dictation pill state is shown: publish_take_pill_state keeps the states of one
// take in order and drops those of overtaken takes, holds the offline notice while a take
// finishes on this PC, completes the take's outcome waiters, moves the pet, then hands the state
// to the pill thread. Beside it: the kept dictation behind its card, and the pet window following
// the settings. Every function may be called from any thread; each lock guards one value and none
// is held while another is taken.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hub/dictation/pill/pill_state.h"

namespace zuvo::hub::dictation {

// The "working" word of a take that finishes on this PC without the internet.
inline constexpr std::string_view kOfflineWorkingNotice = "No internet. Finishing on this PC.";
// The pet size when the setting gives none that fits.
inline constexpr std::uint32_t kDefaultPetSize = 192;

// The highest take number published so far; 0 before any.
std::uint64_t latest_take_number();

// Shows `state` for `take`. A state of a take older than the last published one is dropped
// before anyone sees it.
void publish_take_pill_state(std::uint64_t take, PillState state);

// A dictation that could not be typed, kept for the copy and dismiss commands.
struct KeptDictation {
  std::string text;  // full text, line breaks kept
  std::string entry_id;
  std::uint64_t take = 0;
};

// Replaces the kept dictation and publishes its card for `take`.
void publish_kept_dictation(std::uint64_t take, std::string text, std::optional<std::string> sentence,
                            std::string entry_id);
// A copy of the kept dictation (the copy command).
std::optional<KeptDictation> kept_dictation();
// Takes the kept dictation out (the dismiss command).
std::optional<KeptDictation> take_kept_dictation();

// Whether the settings want the pet: "showZuvoPet" true, or else "whereZuvoAppears" "pet".
bool pet_wanted(const std::optional<nlohmann::json>& show_pet, const std::optional<nlohmann::json>& where_appears);
// "petSize" when a non-negative whole number, else kDefaultPetSize.
std::uint32_t pet_size_setting(const std::optional<nlohmann::json>& pet_size);

// Shows the pet window with its current view or hides it, following the settings. Nothing before
// the pet has started; never fails.
void apply_pet_window_state();

}  // namespace zuvo::hub::dictation
