#pragma once
// What the paste engine does differently per application (chord, chord hold,
// typed leading space, terminals) and the key lists of a chord. Pure
// functions; image names are compared ignoring ASCII case.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hub/dictation/insertion/synthetic_keys.h"

namespace zuvo::hub::dictation::insertion {

inline constexpr std::uint8_t kChordCtrlV = 0;
inline constexpr std::uint8_t kChordCtrlShiftV = 1;
inline constexpr std::uint8_t kChordShiftInsert = 2;
inline constexpr std::uint8_t kNoChord = 255;

// "ctrl+v", "ctrl+shift+v" or "shift+insert".
std::string_view chord_name(std::uint8_t kind);

// A few terminal emulators paste with another chord; everything else Ctrl+V.
std::uint8_t paste_chord_kind(std::optional<std::string_view> image_name);
// Remote-desktop and virtual-machine clients need the chord held for 30 ms.
bool needs_chord_hold(std::optional<std::string_view> image_name);
// Web browsers drop a pasted leading space; it is typed as a key instead.
bool needs_typed_leading_space(std::optional<std::string_view> image_name);
// Console hosts and terminals, by the file name after the last "\" or "/".
bool windows_terminal_check(std::optional<std::string_view> image_name_or_path);

// Which held keys disturb a chord (kind 255: every held modifier does).
struct DisturbingKeys {
  bool other_key = false;
  std::uint8_t modifiers = 0;

  bool any() const { return other_key || modifiers != 0; }
  friend bool operator==(const DisturbingKeys&, const DisturbingKeys&) = default;
};
DisturbingKeys mask_allowed_flags(bool other_key, std::uint8_t held_modifiers, std::uint8_t chord_kind);

// A Menu-suppressing tap when Alt or Windows is held, releases of the
// disturbing held modifiers in bit order, then the chord (none for kind 255).
std::vector<KeyEvent> build_chord_keys(std::uint8_t chord_kind, std::uint8_t held_modifiers, bool other_key);

}  // namespace zuvo::hub::dictation::insertion
