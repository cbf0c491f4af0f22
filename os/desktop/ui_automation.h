#pragma once
// UI Automation: the accessibility tree of every window, the focused element
// and the text of elements that offer the Text pattern. Thread-safe; every
// answer is a copy, and an element may be gone by the next call
// ("element_gone"). Password fields never give out their text or value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::os {

// UI Automation control type identifiers (those the callers name).
namespace control_type {
inline constexpr std::int32_t kButton = 50000;
inline constexpr std::int32_t kCheckBox = 50002;
inline constexpr std::int32_t kComboBox = 50003;
inline constexpr std::int32_t kEdit = 50004;
inline constexpr std::int32_t kHyperlink = 50005;
inline constexpr std::int32_t kImage = 50006;
inline constexpr std::int32_t kListItem = 50007;
inline constexpr std::int32_t kList = 50008;
inline constexpr std::int32_t kTab = 50018;
inline constexpr std::int32_t kTabItem = 50019;
inline constexpr std::int32_t kText = 50020;
inline constexpr std::int32_t kToolBar = 50021;
inline constexpr std::int32_t kTree = 50023;
inline constexpr std::int32_t kTreeItem = 50024;
inline constexpr std::int32_t kCustom = 50025;
inline constexpr std::int32_t kGroup = 50026;
inline constexpr std::int32_t kDataItem = 50029;
inline constexpr std::int32_t kDocument = 50030;
inline constexpr std::int32_t kWindow = 50032;
inline constexpr std::int32_t kPane = 50033;
inline constexpr std::int32_t kTitleBar = 50037;
}  // namespace control_type

struct ElementInfo {
  ElementId id = 0;
  WindowId window = kNoWindow;         // the top-level window it belongs to
  WindowId native_window = kNoWindow;  // its own window handle, when it has one
  ProcessId process_id = 0;
  std::int32_t control_type = control_type::kCustom;
  std::string name{};
  std::string help_text{};
  std::string automation_id{};
  std::string class_name{};
  Rect bounds{};
  bool is_password = false;
  bool has_value_pattern = false;
  std::optional<std::string> value{};  // Value pattern; none for password fields
  bool read_only = false;            // Value pattern's read-only fact
  bool has_text_pattern = false;
};

// A range of a text in UTF-16 units, [start, end).
struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// What the Text pattern offers: the document text, the selection ranges (one
// empty range at the caret when nothing is selected) and the caret's
// rectangle when the application reports one.
struct TextContent {
  std::u16string text{};
  std::vector<TextRange> selections{};
  std::optional<Rect> caret{};
};

// An owned copy of a subtree, children in the application's order.
struct ElementNode {
  ElementInfo info{};
  std::vector<ElementNode> children{};
};

struct SnapshotLimits {
  unsigned max_depth = 40;          // children are read while depth < max_depth (root: 0)
  std::size_t max_elements = 4000;  // nodes in the whole snapshot
};

class UiAutomation {
 public:
  virtual ~UiAutomation() = default;

  // The focused element of the foreground window.
  virtual std::optional<ElementId> focused_element() = 0;
  // The root element of a top-level window.
  virtual std::optional<ElementId> element_from_window(WindowId window) = 0;
  virtual base::Result<ElementInfo> element(ElementId element) = 0;
  virtual std::optional<ElementId> parent(ElementId element) = 0;
  virtual std::vector<ElementId> children(ElementId element) = 0;
  // "no_text_pattern", "password_field" or "element_gone" when not readable.
  virtual base::Result<TextContent> text_content(ElementId element) = 0;
  // Pre-order copy of the subtree within the limits.
  virtual base::Result<ElementNode> snapshot(ElementId root, const SnapshotLimits& limits) = 0;

  // Every element of the subtree (root included, pre-order) that matches.
  // The predicate runs on the caller's thread, outside any lock.
  std::vector<ElementInfo> find_all(ElementId root,
                                    const std::function<bool(const ElementInfo&)>& matches,
                                    const SnapshotLimits& limits = {});
  std::optional<ElementInfo> find_first(ElementId root,
                                        const std::function<bool(const ElementInfo&)>& matches,
                                        const SnapshotLimits& limits = {});
};

}  // namespace zuvo::os
