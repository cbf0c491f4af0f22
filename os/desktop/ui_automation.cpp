#include "os/desktop/ui_automation.h"

namespace zuvo::os {
namespace {

void collect(const ElementNode& node, const std::function<bool(const ElementInfo&)>& matches,
             std::vector<ElementInfo>& out, bool first_only) {
  if (first_only && !out.empty()) return;
  if (matches(node.info)) out.push_back(node.info);
  for (const auto& child : node.children) collect(child, matches, out, first_only);
}

}  // namespace

std::vector<ElementInfo> UiAutomation::find_all(ElementId root,
                                                const std::function<bool(const ElementInfo&)>& matches,
                                                const SnapshotLimits& limits) {
  std::vector<ElementInfo> found;
  if (auto tree = snapshot(root, limits)) collect(*tree, matches, found, false);
  return found;
}

std::optional<ElementInfo> UiAutomation::find_first(ElementId root,
                                                    const std::function<bool(const ElementInfo&)>& matches,
                                                    const SnapshotLimits& limits) {
  std::vector<ElementInfo> found;
  if (auto tree = snapshot(root, limits)) collect(*tree, matches, found, true);
  if (found.empty()) return std::nullopt;
  return found.front();
}

}  // namespace zuvo::os
