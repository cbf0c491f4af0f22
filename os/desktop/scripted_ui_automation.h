#pragma once
// The scripted accessibility trees and text fields. Tests describe a window's
// tree with ElementSpec and read fields back; the keyboard applies typed text
// and pastes to the focused field here. One lock guards the trees; the
// foreground window is asked of ScriptedWindows before that lock is taken.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/desktop/focused_field.h"
#include "os/desktop/scripted_windows.h"
#include "os/desktop/ui_automation.h"

namespace zuvo::os {

struct ElementSpec {
  std::int32_t control_type = control_type::kCustom;
  std::string name{};
  std::string help_text{};
  std::string automation_id{};
  std::string class_name{};
  Rect bounds{};
  WindowId native_window = kNoWindow;
  std::optional<std::string> value{};  // gives the element a Value pattern
  bool read_only = false;
  // A text field: Text and Value patterns, takes typed text and pastes.
  bool text_field = false;
  bool password = false;
  bool multiline = false;  // Return types a line feed instead of submitting
  std::string text{};        // a text field's initial text; the caret goes to its end
  std::optional<Rect> caret{};
  std::vector<ElementSpec> children{};
};

// One change that the application in front makes to its focused field.
struct FieldEdit {
  enum class Kind { kInsert, kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kSelectAll, kReturn };
  Kind kind = Kind::kInsert;
  std::u16string text{};  // for kInsert
};

class ScriptedUiAutomation final : public UiAutomation, public FocusedField {
 public:
  explicit ScriptedUiAutomation(ScriptedWindows& windows) : windows_(windows) {}

  // --- UiAutomation
  std::optional<ElementId> focused_element() override;
  std::optional<ElementId> element_from_window(WindowId window) override;
  base::Result<ElementInfo> element(ElementId element) override;
  std::optional<ElementId> parent(ElementId element) override;
  std::vector<ElementId> children(ElementId element) override;
  base::Result<TextContent> text_content(ElementId element) override;
  base::Result<ElementNode> snapshot(ElementId root, const SnapshotLimits& limits) override;

  // --- FocusedField
  base::Result<FieldState> read() override;

  // --- script side
  // Replaces the window's tree; answers the root's id. Elements take the
  // window's owning process.
  ElementId set_tree(WindowId window, const ElementSpec& root);
  // The first element of the window's tree with this automation id.
  std::optional<ElementId> find_by_automation_id(WindowId window, const std::string& automation_id);
  // Gives an element the keyboard focus within its window (the focus follows
  // when the window comes to the front).
  bool focus(ElementId element);
  // A field's text (also of a password field), caret and selection as set.
  std::optional<std::string> field_text(ElementId element);
  bool set_field_text(ElementId element, const std::string& text, std::optional<TextRange> selection = {});
  bool set_caret_rect(ElementId element, std::optional<Rect> caret);
  bool set_name(ElementId element, const std::string& name);
  // Times Return was pressed in a single-line field (a chat box sending).
  int submit_count(ElementId element);

  // Applied by the keyboard on behalf of the application in front; false when
  // nothing accepted the edit (no focus, not a text field, read-only).
  bool apply_to_focus(const FieldEdit& edit);

 private:
  struct Node {
    ElementInfo info{};
    ElementId parent = 0;
    std::vector<ElementId> children{};
    bool text_field = false;
    bool multiline = false;
    std::u16string text{};
    TextRange selection{};  // start <= end
    std::optional<Rect> caret{};
    int submits = 0;
  };

  // Require mutex_ held.
  ElementId add(WindowId window, ProcessId process, ElementId parent, const ElementSpec& spec);
  void remove_subtree(ElementId element);
  Node* node(ElementId element);
  std::optional<ElementId> focus_of(WindowId window);
  ElementInfo info_of(const Node& node) const;
  void copy_subtree(ElementId element, unsigned depth, const SnapshotLimits& limits,
                    std::size_t& budget, ElementNode& out) const;

  ScriptedWindows& windows_;
  std::mutex mutex_;
  std::map<ElementId, Node> nodes_;
  std::map<WindowId, ElementId> roots_;
  std::map<WindowId, ElementId> focus_;
  ElementId next_id_ = 1;
};

}  // namespace zuvo::os
