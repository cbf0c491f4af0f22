#pragma once
// A live window as the shell holds it, and the events it reports.

#include <string>

#include "hub/shell/window_config.h"

namespace zuvo::hub::shell {

// Read back with App::window(). `config` holds each setting's current value
// (visible, title, flags ...), the rest is state the record does not hold.
struct WindowState {
  WindowConfig config;
  Position position;
  Size size;
  bool focused = false;
  bool minimized = false;
  bool ignore_cursor_events = false;
};

// Flags that App::set_window_flag changes without further effects.
enum class WindowFlag {
  always_on_top,
  always_on_bottom,
  skip_taskbar,
  decorations,
  resizable,
  maximizable,
  minimizable,
  closable,
  maximized,
  minimized,
  fullscreen,
  shadow,
  content_protected,
  focusable,
  ignore_cursor_events,
};

enum class WindowEventKind { created, focused, moved, resized, close_requested, destroyed };

struct WindowEvent {
  std::string label;
  WindowEventKind kind = WindowEventKind::created;
  bool focused = false;   // focused
  Position position;      // moved
  Size size;              // resized

  // close_requested only: keeps the window open.
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }

 private:
  bool close_prevented_ = false;
};

enum class PageLoadEvent { started, finished };

struct PageLoad {
  std::string label;
  std::string url;
  PageLoadEvent event = PageLoadEvent::started;
};

}  // namespace zuvo::hub::shell
