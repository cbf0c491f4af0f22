#pragma once
// The desktop facilities the system is handed at start-up, one interface
// each. The references stay valid for the life of whatever provides them.

#include "os/desktop/clipboard.h"
#include "os/desktop/focused_field.h"
#include "os/desktop/foreground.h"
#include "os/desktop/keyboard.h"
#include "os/desktop/pointer.h"
#include "os/desktop/system_colors.h"
#include "os/desktop/ui_automation.h"
#include "os/desktop/windows.h"

namespace zuvo::os {

struct Desktop {
  Foreground& foreground;
  Windows& windows;
  FocusedField& focused_field;
  UiAutomation& ui_automation;
  Clipboard& clipboard;
  Keyboard& keyboard;
  Pointer& pointer;
  SystemColors& system_colors;
};

}  // namespace zuvo::os
