#include "hub/dictation/insertion/paste_apps.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/utf.h"

namespace zuvo::hub::dictation::insertion {
namespace {

bool name_in(std::optional<std::string_view> name, std::initializer_list<std::string_view> list) {
  if (!name) return false;
  return std::ranges::any_of(list, [&](std::string_view entry) { return base::ascii_iequals(*name, entry); });
}

struct ModifierKey {
  std::uint8_t bit;
  std::uint16_t vk;
  bool extended;
};
constexpr std::array<ModifierKey, 8> kModifiers = {{{held::kLShift, 160, false},
                                                    {held::kRShift, 161, false},
                                                    {held::kLCtrl, 162, false},
                                                    {held::kRCtrl, 163, true},
                                                    {held::kLAlt, 164, false},
                                                    {held::kRAlt, 165, true},
                                                    {held::kLWin, 91, true},
                                                    {held::kRWin, 92, true}}};

constexpr std::uint8_t kShiftBits = held::kLShift | held::kRShift;
constexpr std::uint8_t kCtrlBits = held::kLCtrl | held::kRCtrl;
constexpr std::uint8_t kAltWinBits = held::kLAlt | held::kRAlt | held::kLWin | held::kRWin;

}  // namespace

std::string_view chord_name(std::uint8_t kind) {
  switch (kind) {
    case kChordCtrlShiftV: return "ctrl+shift+v";
    case kChordShiftInsert: return "shift+insert";
    default: return "ctrl+v";
  }
}

std::uint8_t paste_chord_kind(std::optional<std::string_view> image_name) {
  if (name_in(image_name, {"mintty.exe"})) return kChordShiftInsert;
  if (name_in(image_name, {"kitty.exe", "hyper.exe", "wezterm.exe", "alacritty.exe", "wezterm-gui.exe"})) {
    return kChordCtrlShiftV;
  }
  return kChordCtrlV;
}

bool needs_chord_hold(std::optional<std::string_view> image_name) {
  return name_in(image_name, {"VirtualBoxVM.exe", "mstsc.exe", "msrdc.exe", "wfica32.exe", "cdviewer.exe",
                              "vmplayer.exe", "vmconnect.exe"});
}

bool needs_typed_leading_space(std::optional<std::string_view> image_name) {
  return name_in(image_name, {"chrome.exe", "msedge.exe", "firefox.exe", "brave.exe", "opera.exe", "arc.exe",
                              "zen.exe", "vivaldi.exe", "chromium.exe", "librewolf.exe", "waterfox.exe"});
}

bool windows_terminal_check(std::optional<std::string_view> image_name_or_path) {
  if (!image_name_or_path) return false;
  std::string_view name = *image_name_or_path;
  if (const auto cut = name.find_last_of("\\/"); cut != std::string_view::npos) name = name.substr(cut + 1);
  return name_in(name, {"wt.exe", "cmd.exe", "pwsh.exe", "conhost.exe", "wezterm.exe", "alacritty.exe",
                        "powershell.exe", "wezterm-gui.exe", "openconsole.exe", "WindowsTerminal.exe", "kitty.exe",
                        "hyper.exe", "mintty.exe"});
}

DisturbingKeys mask_allowed_flags(bool other_key, std::uint8_t held_modifiers, std::uint8_t chord_kind) {
  std::uint8_t allowed = 0;
  if (chord_kind == kChordCtrlV || chord_kind == kChordCtrlShiftV) allowed |= kCtrlBits;
  if (chord_kind == kChordCtrlShiftV || chord_kind == kChordShiftInsert) allowed |= kShiftBits;
  return {other_key, static_cast<std::uint8_t>(held_modifiers & ~allowed)};
}

std::vector<KeyEvent> build_chord_keys(std::uint8_t chord_kind, std::uint8_t held_modifiers, bool other_key) {
  std::vector<KeyEvent> keys;
  if (held_modifiers & kAltWinBits) {
    // A tap of an unassigned key keeps the Alt or Windows release from opening a menu.
    keys.push_back({232, false, false});
    keys.push_back({232, true, false});
  }
  const DisturbingKeys disturbing = mask_allowed_flags(other_key, held_modifiers, chord_kind);
  for (const auto& m : kModifiers) {
    if (disturbing.modifiers & m.bit) keys.push_back({m.vk, true, m.extended});
  }
  if (chord_kind == kNoChord) return keys;
  std::vector<KeyEvent> modifiers;
  std::uint16_t key = os::vk::kV;
  bool key_extended = false;
  switch (chord_kind) {
    case kChordCtrlShiftV: modifiers = {{162, false, false}, {160, false, false}}; break;
    case kChordShiftInsert:
      modifiers = {{160, false, false}};
      key = os::vk::kInsert;
      key_extended = true;
      break;
    default: modifiers = {{162, false, false}}; break;
  }
  for (const auto& m : modifiers) keys.push_back(m);
  keys.push_back({key, false, key_extended});
  keys.push_back({key, true, key_extended});
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) keys.push_back({it->vk, true, it->extended});
  return keys;
}

}  // namespace zuvo::hub::dictation::insertion
