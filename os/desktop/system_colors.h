#pragma once
// The system's colour settings: the accent colour with its shades, light or
// dark mode, high contrast, and a notice when any of them changes.
// Thread-safe; change callbacks never run under the facility's lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "os/desktop/subscription.h"

namespace zuvo::os {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct AccentColors {
  Rgb accent{};
  Rgb dark1{}, dark2{}, dark3{};
  Rgb light1{}, light2{}, light3{};
  friend bool operator==(const AccentColors&, const AccentColors&) = default;
};

struct ColorScheme {
  std::optional<AccentColors> accent{};  // none when the colour settings cannot be read
  bool apps_use_light_theme = true;
  bool system_uses_light_theme = true;
  bool high_contrast = false;
  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

class SystemColors {
 public:
  virtual ~SystemColors() = default;

  virtual ColorScheme color_scheme() = 0;
  // Called with the new scheme after every change.
  virtual Subscription on_change(std::function<void(const ColorScheme&)> callback) = 0;
};

// "#rrggbb" in lower-case hexadecimal.
std::string to_hex(const Rgb& color);

}  // namespace zuvo::os
