#include "hub/dictation/shortcut_editor/shortcut_action.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {
namespace {

Action remove(std::uint64_t index) { return make_tagged<Action, ActionKind::remove>(ActionRemove{index}); }

TEST(ShortcutAction, ReadsEveryVariant) {
  const std::pair<const char*, Action> cases[] = {
      {R"({"kind":"remove","index":0})", remove(0)},
      {R"({"index":3,"kind":"remove","note":"x"})", remove(3)},
      {R"(["remove",2])", remove(2)},
      {R"({"kind":"useDefault","index":4,"extra":{}})", make_tagged<Action, ActionKind::use_default>()},
      {R"({"kind":"copyFromHistoryRemove"})", make_tagged<Action, ActionKind::copy_from_history_remove>()},
      {R"({"kind":"copyFromHistoryDefault"})", make_tagged<Action, ActionKind::copy_from_history_default>()},
      {R"({"kind":"clearDictationRemove"})", make_tagged<Action, ActionKind::clear_dictation_remove>()},
      {R"(["useDefault"])", make_tagged<Action, ActionKind::use_default>()},
  };
  for (const auto& [text, want] : cases) {
    auto got = read_action(nlohmann::json::parse(text));
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().text();
    EXPECT_EQ(*got, want) << text;
  }
}

TEST(ShortcutAction, Refusals) {
  const std::string kinds =
      "expected one of `remove`, `useDefault`, `copyFromHistoryRemove`, `copyFromHistoryDefault`, "
      "`clearDictationRemove`";
  const std::pair<const char*, std::string> cases[] = {
      {R"({"kind":"remove"})", "missing field `index`"},
      {R"({"kind":"remove","index":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"kind":"remove","index":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"kind":"UseDefault"})", "unknown variant `UseDefault`, " + kinds},
      {R"({"index":1})", "missing field `kind`"},
      {R"({"kind":null})", "invalid type: unit value, expected variant identifier"},
      {R"(["remove",1,2])", "invalid length 2, expected fewer elements in array"},
      {R"(["useDefault",1])", "invalid length 1, expected fewer elements in array"},
      {R"("useDefault")", "invalid type: string \"useDefault\", expected internally tagged enum Action"},
  };
  for (const auto& [text, message] : cases) {
    auto got = read_action(nlohmann::json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
  // A member given twice in the text is refused, not merged.
  EXPECT_EQ(base::codec::read_json_text<Action>(R"({"kind":"remove","index":1,"index":2})").error().message,
            "duplicate field `index`");
}

TEST(ShortcutTarget, ExactNamesOnly) {
  EXPECT_EQ(read_shortcut_target("another").value(), ShortcutTarget::another);
  EXPECT_EQ(read_shortcut_target("first").value(), ShortcutTarget::first);
  EXPECT_EQ(read_shortcut_target("copyFromHistory").value(), ShortcutTarget::copy_from_history);
  EXPECT_EQ(read_shortcut_target("clearDictation").value(), ShortcutTarget::clear_dictation);
  EXPECT_EQ(read_shortcut_target("First").error().text(),
            "unknown variant `First`, expected one of `first`, `another`, `copyFromHistory`, `clearDictation`");
  EXPECT_FALSE(read_shortcut_target(1).has_value());
}

}  // namespace
}  // namespace zuvo::hub::dictation
