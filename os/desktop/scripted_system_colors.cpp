#include "os/desktop/scripted_system_colors.h"

namespace zuvo::os {

// The stock Windows blue and its shades.
ScriptedSystemColors::ScriptedSystemColors() {
  scheme_.accent = AccentColors{.accent = {0x00, 0x78, 0xd4},
                                .dark1 = {0x00, 0x5a, 0x9e},
                                .dark2 = {0x00, 0x42, 0x75},
                                .dark3 = {0x00, 0x26, 0x42},
                                .light1 = {0x42, 0x9c, 0xe3},
                                .light2 = {0x76, 0xb9, 0xed},
                                .light3 = {0x99, 0xeb, 0xff}};
}

ColorScheme ScriptedSystemColors::color_scheme() {
  std::lock_guard lock(mutex_);
  return scheme_;
}

Subscription ScriptedSystemColors::on_change(std::function<void(const ColorScheme&)> callback) {
  return listeners_.add(std::move(callback));
}

void ScriptedSystemColors::set_color_scheme(const ColorScheme& scheme) {
  {
    std::lock_guard lock(mutex_);
    if (scheme_ == scheme) return;
    scheme_ = scheme;
  }
  listeners_.notify(scheme);
}

}  // namespace zuvo::os
