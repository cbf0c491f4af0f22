#include "os/desktop/scripted_ui_automation.h"

#include <algorithm>

#include "base/utf.h"

namespace zuvo::os {
namespace {

bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Caret moves step over a whole surrogate pair, as edit controls do.
std::size_t step_back(const std::u16string& text, std::size_t at) {
  if (at == 0) return 0;
  --at;
  if (at > 0 && is_low_surrogate(text[at]) && is_high_surrogate(text[at - 1])) --at;
  return at;
}

std::size_t step_forward(const std::u16string& text, std::size_t at) {
  if (at >= text.size()) return text.size();
  ++at;
  if (at < text.size() && is_low_surrogate(text[at]) && is_high_surrogate(text[at - 1])) ++at;
  return at;
}

}  // namespace

ScriptedUiAutomation::Node* ScriptedUiAutomation::node(ElementId element) {
  auto it = nodes_.find(element);
  return it == nodes_.end() ? nullptr : &it->second;
}

std::optional<ElementId> ScriptedUiAutomation::focus_of(WindowId window) {
  auto it = focus_.find(window);
  if (it == focus_.end() || !nodes_.contains(it->second)) return std::nullopt;
  return it->second;
}

ElementInfo ScriptedUiAutomation::info_of(const Node& n) const {
  ElementInfo info = n.info;
  if (n.text_field) info.value = base::utf16_to_utf8_lossy(n.text);
  if (info.is_password) info.value.reset();
  return info;
}

ElementId ScriptedUiAutomation::add(WindowId window, ProcessId process, ElementId parent,
                                    const ElementSpec& spec) {
  const ElementId id = next_id_++;
  Node n;
  n.info = ElementInfo{.id = id,
                       .window = window,
                       .native_window = spec.native_window,
                       .process_id = process,
                       .control_type = spec.control_type,
                       .name = spec.name,
                       .help_text = spec.help_text,
                       .automation_id = spec.automation_id,
                       .class_name = spec.class_name,
                       .bounds = spec.bounds,
                       .is_password = spec.password,
                       .has_value_pattern = spec.value.has_value() || spec.text_field,
                       .value = spec.value,
                       .read_only = spec.read_only,
                       .has_text_pattern = spec.text_field};
  n.parent = parent;
  n.text_field = spec.text_field;
  n.multiline = spec.multiline;
  n.text = base::utf8_to_utf16_lossy(spec.text);
  n.selection = {n.text.size(), n.text.size()};
  n.caret = spec.caret;
  nodes_.emplace(id, std::move(n));
  for (const auto& child : spec.children) {
    const ElementId child_id = add(window, process, id, child);
    nodes_.at(id).children.push_back(child_id);
  }
  return id;
}

void ScriptedUiAutomation::remove_subtree(ElementId element) {
  auto it = nodes_.find(element);
  if (it == nodes_.end()) return;
  const std::vector<ElementId> children = it->second.children;
  nodes_.erase(it);
  for (ElementId child : children) remove_subtree(child);
}

std::optional<ElementId> ScriptedUiAutomation::focused_element() {
  const WindowId window = windows_.foreground_window();
  if (window == kNoWindow) return std::nullopt;
  std::lock_guard lock(mutex_);
  return focus_of(window);
}

std::optional<ElementId> ScriptedUiAutomation::element_from_window(WindowId window) {
  std::lock_guard lock(mutex_);
  auto it = roots_.find(window);
  if (it == roots_.end()) return std::nullopt;
  return it->second;
}

base::Result<ElementInfo> ScriptedUiAutomation::element(ElementId element) {
  std::lock_guard lock(mutex_);
  const Node* n = node(element);
  if (!n) return base::fail("element_gone", "the element is no longer there");
  return info_of(*n);
}

std::optional<ElementId> ScriptedUiAutomation::parent(ElementId element) {
  std::lock_guard lock(mutex_);
  const Node* n = node(element);
  if (!n || n->parent == 0) return std::nullopt;
  return n->parent;
}

std::vector<ElementId> ScriptedUiAutomation::children(ElementId element) {
  std::lock_guard lock(mutex_);
  const Node* n = node(element);
  return n ? n->children : std::vector<ElementId>{};
}

base::Result<TextContent> ScriptedUiAutomation::text_content(ElementId element) {
  std::lock_guard lock(mutex_);
  const Node* n = node(element);
  if (!n) return base::fail("element_gone", "the element is no longer there");
  if (!n->text_field) return base::fail("no_text_pattern", "the element offers no Text pattern");
  if (n->info.is_password) return base::fail("password_field", "a password field is never read");
  return TextContent{.text = n->text, .selections = {n->selection}, .caret = n->caret};
}

void ScriptedUiAutomation::copy_subtree(ElementId element, unsigned depth, const SnapshotLimits& limits,
                                        std::size_t& budget, ElementNode& out) const {
  const Node& n = nodes_.at(element);
  out.info = info_of(n);
  if (depth >= limits.max_depth) return;
  for (ElementId child : n.children) {
    if (budget == 0) return;
    --budget;
    copy_subtree(child, depth + 1, limits, budget, out.children.emplace_back());
  }
}

base::Result<ElementNode> ScriptedUiAutomation::snapshot(ElementId root, const SnapshotLimits& limits) {
  std::lock_guard lock(mutex_);
  if (!node(root)) return base::fail("element_gone", "the element is no longer there");
  if (limits.max_elements == 0) return base::fail("invalid_argument", "a snapshot needs room for its root");
  std::size_t budget = limits.max_elements - 1;
  ElementNode tree;
  copy_subtree(root, 0, limits, budget, tree);
  return tree;
}

base::Result<FieldState> ScriptedUiAutomation::read() {
  const WindowId window = windows_.foreground_window();
  if (window == kNoWindow) return base::fail("no_focus", "no window is in front");
  std::lock_guard lock(mutex_);
  const auto focused = focus_of(window);
  if (!focused) return base::fail("no_focus", "nothing has the keyboard focus");
  const Node& n = nodes_.at(*focused);
  if (n.info.is_password) return base::fail("password_field", "a password field is never read");
  if (!n.text_field) return base::fail("not_a_text_field", "the focused element holds no text");
  return FieldState{.window = window,
                    .element = *focused,
                    .process_id = n.info.process_id,
                    .text = n.text,
                    .selection_start = n.selection.start,
                    .selection_length = n.selection.end - n.selection.start,
                    .caret = n.caret,
                    .bounds = n.info.bounds,
                    .editable = !n.info.read_only};
}

ElementId ScriptedUiAutomation::set_tree(WindowId window, const ElementSpec& root) {
  const auto info = windows_.window_info(window);
  const ProcessId process = info ? info->process_id : 0;
  std::lock_guard lock(mutex_);
  if (auto it = roots_.find(window); it != roots_.end()) remove_subtree(it->second);
  focus_.erase(window);
  const ElementId id = add(window, process, 0, root);
  roots_[window] = id;
  return id;
}

std::optional<ElementId> ScriptedUiAutomation::find_by_automation_id(WindowId window,
                                                                     const std::string& automation_id) {
  std::lock_guard lock(mutex_);
  auto root = roots_.find(window);
  if (root == roots_.end()) return std::nullopt;
  std::vector<ElementId> stack{root->second};
  while (!stack.empty()) {
    const Node& n = nodes_.at(stack.back());
    stack.pop_back();
    if (n.info.automation_id == automation_id) return n.info.id;
    stack.insert(stack.end(), n.children.rbegin(), n.children.rend());
  }
  return std::nullopt;
}

bool ScriptedUiAutomation::focus(ElementId element) {
  std::lock_guard lock(mutex_);
  const Node* n = node(element);
  if (!n) return false;
  focus_[n->info.window] = element;
  return true;
}

std::optional<std::string> ScriptedUiAutomation::field_text(ElementId element) {
  std::lock_guard lock(mutex_);
  const Node* n = node(element);
  if (!n || !n->text_field) return std::nullopt;
  return base::utf16_to_utf8_lossy(n->text);
}

bool ScriptedUiAutomation::set_field_text(ElementId element, const std::string& text,
                                          std::optional<TextRange> selection) {
  std::lock_guard lock(mutex_);
  Node* n = node(element);
  if (!n || !n->text_field) return false;
  n->text = base::utf8_to_utf16_lossy(text);
  TextRange range = selection.value_or(TextRange{n->text.size(), n->text.size()});
  range.end = std::min(range.end, n->text.size());
  range.start = std::min(range.start, range.end);
  n->selection = range;
  return true;
}

bool ScriptedUiAutomation::set_caret_rect(ElementId element, std::optional<Rect> caret) {
  std::lock_guard lock(mutex_);
  Node* n = node(element);
  if (!n) return false;
  n->caret = caret;
  return true;
}

bool ScriptedUiAutomation::set_name(ElementId element, const std::string& name) {
  std::lock_guard lock(mutex_);
  Node* n = node(element);
  if (!n) return false;
  n->info.name = name;
  return true;
}

int ScriptedUiAutomation::submit_count(ElementId element) {
  std::lock_guard lock(mutex_);
  const Node* n = node(element);
  return n ? n->submits : 0;
}

bool ScriptedUiAutomation::apply_to_focus(const FieldEdit& edit) {
  const WindowId window = windows_.foreground_window();
  if (window == kNoWindow) return false;
  std::lock_guard lock(mutex_);
  const auto focused = focus_of(window);
  if (!focused) return false;
  Node& n = nodes_.at(*focused);
  if (!n.text_field) return false;
  auto& [start, end] = n.selection;
  using Kind = FieldEdit::Kind;
  const bool changes_text = edit.kind == Kind::kInsert || edit.kind == Kind::kBackspace ||
                            edit.kind == Kind::kDelete || (edit.kind == Kind::kReturn && n.multiline);
  if (changes_text && n.info.read_only) return false;
  auto replace = [&](std::size_t from, std::size_t to, const std::u16string& with) {
    n.text.replace(from, to - from, with);
    start = end = from + with.size();
  };
  switch (edit.kind) {
    case Kind::kInsert:
      replace(start, end, edit.text);
      break;
    case Kind::kReturn:
      if (!n.multiline) {
        ++n.submits;
        break;
      }
      replace(start, end, u"\n");
      break;
    case Kind::kBackspace:
      replace(start == end ? step_back(n.text, start) : start, end, u"");
      break;
    case Kind::kDelete:
      replace(start, start == end ? step_forward(n.text, end) : end, u"");
      break;
    case Kind::kLeft:
      start = end = start == end ? step_back(n.text, start) : start;
      break;
    case Kind::kRight:
      start = end = start == end ? step_forward(n.text, end) : end;
      break;
    case Kind::kHome:
      start = end = 0;
      break;
    case Kind::kEnd:
      start = end = n.text.size();
      break;
    case Kind::kSelectAll:
      start = 0;
      end = n.text.size();
      break;
  }
  return true;
}

}  // namespace zuvo::os
