#pragma once
// Test support: an application with a whole accessibility tree on the
// scripted desktop, brought to the front with one element focused.

#include <chrono>
#include <string>

#include "os/clock/manual_clock.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::insertion::testing {

struct ScriptedApp {
  os::WindowId window = os::kNoWindow;
  os::ElementId root = 0;
};

// `focus_id` names the automation id of the element to focus ("" for none).
inline ScriptedApp open_app_with_tree(os::ScriptedDesktop& desk, os::ProcessId process, const std::string& image_path,
                                      const std::string& title, os::ElementSpec root, const std::string& focus_id) {
  desk.scripted_windows().add_process(os::ScriptedProcess{.id = process, .image_path = image_path});
  ScriptedApp app;
  app.window = desk.scripted_windows().add_window(os::WindowInfo{
      .title = title, .class_name = "ScriptedAppWindow", .process_id = process, .rect = {0, 0, 800, 600}});
  root.control_type = os::control_type::kWindow;
  root.name = title;
  app.root = desk.scripted_ui_automation().set_tree(app.window, root);
  if (!focus_id.empty()) {
    if (auto element = desk.scripted_ui_automation().find_by_automation_id(app.window, focus_id)) {
      desk.scripted_ui_automation().focus(*element);
    }
  }
  desk.scripted_windows().activate(app.window);
  return app;
}

// Forwards to the scripted tree and lets a test make some calls take time
// on a manual clock.
class SlowUiAutomation final : public os::UiAutomation {
 public:
  SlowUiAutomation(os::UiAutomation& inner, os::ManualClock& clock) : inner_(inner), clock_(clock) {}

  std::chrono::milliseconds per_element{0};
  std::chrono::milliseconds per_text{0};

  std::optional<os::ElementId> focused_element() override { return inner_.focused_element(); }
  std::optional<os::ElementId> element_from_window(os::WindowId w) override { return inner_.element_from_window(w); }
  base::Result<os::ElementInfo> element(os::ElementId e) override {
    clock_.advance(per_element);
    return inner_.element(e);
  }
  std::optional<os::ElementId> parent(os::ElementId e) override { return inner_.parent(e); }
  std::vector<os::ElementId> children(os::ElementId e) override { return inner_.children(e); }
  base::Result<os::TextContent> text_content(os::ElementId e) override {
    clock_.advance(per_text);
    return inner_.text_content(e);
  }
  base::Result<os::ElementNode> snapshot(os::ElementId root, const os::SnapshotLimits& limits) override {
    return inner_.snapshot(root, limits);
  }

 private:
  os::UiAutomation& inner_;
  os::ManualClock& clock_;
};

// The desktop with another accessibility tree reader.
inline os::Desktop with_ui_automation(os::Desktop d, os::UiAutomation& uia) {
  return os::Desktop{d.foreground, d.windows,  d.focused_field, uia,
                     d.clipboard,  d.keyboard, d.pointer,       d.system_colors};
}

}  // namespace zuvo::hub::dictation::insertion::testing
