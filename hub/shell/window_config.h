#pragma once
// The shell's window record: what a window is created from, with the shell's
// own defaults for every setting a configuration leaves out.

#include <optional>
#include <string>

namespace zuvo::hub::shell {

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Position {
  double x = 0;
  double y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

enum class Theme { light, dark };

inline constexpr const char* kDefaultWindowTitle = "Zuvo Shell";

struct WindowConfig {
  std::string label = "main";
  bool create = true;  // created when the application starts (configured windows only)
  std::string url = "index.html";
  std::string title = kDefaultWindowTitle;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool center = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool shadow = true;
  bool content_protected = false;
  bool drag_drop_enabled = true;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Theme> theme;
  std::optional<std::string> additional_browser_args;
  std::optional<std::string> window_effect;  // e.g. "mica"
};

}  // namespace zuvo::hub::shell
