#pragma once
// The desktop on this machine: every facility scripted, owned by one object.
// platform() is what the system codes against; the scripted_* accessors are
// the script side that tests and the headless hub use to set state, inject
// the user's actions and read results back. Each facility has its own lock
// and calls out only after releasing it. Subscriptions end before the desktop.
//
// A typical set-up: add a process and a window, give the window a tree with a
// text field, focus the field and activate the window; then typed text and
// pastes land in that field.

#include "os/desktop/desktop.h"
#include "os/desktop/scripted_clipboard.h"
#include "os/desktop/scripted_keyboard.h"
#include "os/desktop/scripted_system_colors.h"
#include "os/desktop/scripted_ui_automation.h"
#include "os/desktop/scripted_windows.h"

namespace zuvo::os {

class ScriptedDesktop {
 public:
  ScriptedDesktop();
  ScriptedDesktop(const ScriptedDesktop&) = delete;
  ScriptedDesktop& operator=(const ScriptedDesktop&) = delete;

  Desktop platform();

  ScriptedWindows& scripted_windows() { return windows_; }
  ScriptedUiAutomation& scripted_ui_automation() { return ui_automation_; }
  ScriptedClipboard& scripted_clipboard() { return clipboard_; }
  ScriptedKeyboard& scripted_keyboard() { return keyboard_; }
  ScriptedPointer& scripted_pointer() { return pointer_; }
  ScriptedSystemColors& scripted_system_colors() { return system_colors_; }

  // Shorthand for the common case: a process with one window holding one
  // focused text field, brought to the front. Answers the window and field.
  struct App {
    WindowId window = kNoWindow;
    ElementId field = 0;
  };
  App open_app_with_field(ProcessId process, const std::string& image_path, const std::string& title,
                          const ElementSpec& field);

 private:
  ScriptedWindows windows_;
  ScriptedUiAutomation ui_automation_{windows_};
  ScriptedClipboard clipboard_;
  ScriptedKeyboard keyboard_{windows_, ui_automation_, clipboard_};
  ScriptedPointer pointer_{windows_};
  ScriptedSystemColors system_colors_;
};

}  // namespace zuvo::os
