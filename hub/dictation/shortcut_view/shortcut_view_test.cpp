#include "hub/dictation/shortcut_view/shortcut_view.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation {
namespace {

TEST(ShortcutView, WrittenInDeclaredOrder) {
  ShortcutView view;
  EXPECT_EQ(base::codec::write_json(view),
            R"({"recording":null,"instructions":null,"hint":null,"shortcuts":[],"labels":[],"isDefault":false,)"
            R"("copyFromHistory":[],"copyFromHistoryIsDefault":false,"clearDictation":[],"canRecord":false})");

  view.recording = ShortcutTarget::copy_from_history;
  view.instructions = "Press the keys";
  view.shortcuts = {{"Ctrl", "Win"}, {"F9"}};
  view.labels = {"Ctrl + Win", "F9"};
  view.is_default = true;
  view.clear_dictation = {{"Esc"}};
  view.can_record = true;
  EXPECT_EQ(base::codec::write_json(view),
            R"({"recording":"copyFromHistory","instructions":"Press the keys","hint":null,)"
            R"("shortcuts":[["Ctrl","Win"],["F9"]],"labels":["Ctrl + Win","F9"],"isDefault":true,)"
            R"("copyFromHistory":[],"copyFromHistoryIsDefault":false,"clearDictation":[["Esc"]],"canRecord":true})");
}

TEST(ShortcutView, TargetNames) {
  const std::pair<ShortcutTarget, const char*> cases[] = {{ShortcutTarget::first, "\"first\""},
                                                          {ShortcutTarget::another, "\"another\""},
                                                          {ShortcutTarget::copy_from_history, "\"copyFromHistory\""},
                                                          {ShortcutTarget::clear_dictation, "\"clearDictation\""}};
  for (const auto& [target, text] : cases) EXPECT_EQ(base::codec::write_json(target), text);
}

}  // namespace
}  // namespace zuvo::hub::dictation
