#include "os/desktop/scripted_desktop.h"

namespace zuvo::os {

ScriptedDesktop::ScriptedDesktop() = default;

Desktop ScriptedDesktop::platform() {
  return Desktop{.foreground = windows_,
                 .windows = windows_,
                 .focused_field = ui_automation_,
                 .ui_automation = ui_automation_,
                 .clipboard = clipboard_,
                 .keyboard = keyboard_,
                 .pointer = pointer_,
                 .system_colors = system_colors_};
}

ScriptedDesktop::App ScriptedDesktop::open_app_with_field(ProcessId process, const std::string& image_path,
                                                          const std::string& title, const ElementSpec& field) {
  windows_.add_process(ScriptedProcess{.id = process, .image_path = image_path});
  App app;
  app.window = windows_.add_window(WindowInfo{.title = title,
                                              .class_name = "ScriptedAppWindow",
                                              .process_id = process,
                                              .rect = {100, 100, 800, 600}});
  ElementSpec root{.control_type = control_type::kWindow, .name = title, .bounds = {100, 100, 800, 600}};
  root.children.push_back(field);
  const ElementId root_id = ui_automation_.set_tree(app.window, root);
  app.field = ui_automation_.children(root_id).front();
  ui_automation_.focus(app.field);
  windows_.activate(app.window);
  return app;
}

}  // namespace zuvo::os
