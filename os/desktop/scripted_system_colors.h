#pragma once
// The scripted colour settings: a default blue accent in light mode until a
// test or the headless hub sets another.

#include <mutex>

#include "os/desktop/listeners.h"
#include "os/desktop/system_colors.h"

namespace zuvo::os {

class ScriptedSystemColors final : public SystemColors {
 public:
  ScriptedSystemColors();

  ColorScheme color_scheme() override;
  Subscription on_change(std::function<void(const ColorScheme&)> callback) override;

  // --- script side: notifies only when the scheme differs.
  void set_color_scheme(const ColorScheme& scheme);

 private:
  std::mutex mutex_;
  ColorScheme scheme_;
  detail::Listeners<ColorScheme> listeners_;
};

}  // namespace zuvo::os
