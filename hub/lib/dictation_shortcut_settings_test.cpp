#include "hub/lib/dictation_shortcut_settings.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace zuvo::hub {
namespace {

using dictation::take::GestureMode;
using dictation::take::ShortcutBinding;
using Settings = std::map<std::string, std::string, std::less<>>;  // key -> JSON text

SettingReader reader_of(const Settings& settings) {
  return [settings](std::string_view key) -> std::optional<nlohmann::json> {
    const auto it = settings.find(key);
    if (it == settings.end()) return std::nullopt;
    return nlohmann::json::parse(it->second);
  };
}

struct ModeCase {
  std::optional<std::string> stored;
  GestureMode mode;
};

TEST(DictationShortcutSettings, ModeIsExactAndFallsBackToHybrid) {
  const ModeCase cases[] = {
      {std::nullopt, GestureMode::hybrid},      {R"("pushToTalk")", GestureMode::hold},
      {R"("toggle")", GestureMode::toggle},     {R"("Toggle")", GestureMode::hybrid},
      {R"("hybrid")", GestureMode::hybrid},     {"1", GestureMode::hybrid},
      {"null", GestureMode::hybrid},            {R"("pushtotalk")", GestureMode::hybrid},
  };
  for (const auto& c : cases) {
    Settings settings;
    if (c.stored) settings["localMicMode"] = *c.stored;
    EXPECT_EQ(read_dictation_shortcut_settings(reader_of(settings)).mode, c.mode) << c.stored.value_or("(none)");
  }
}

struct BindingsCase {
  const char* name;
  Settings settings;
  std::vector<ShortcutBinding> bindings;
};

TEST(DictationShortcutSettings, BindingsComeFromTheListOrTheOlderPair) {
  const BindingsCase cases[] = {
      {"nothing stored: right Alt", {}, {{165, 0}}},
      {"older pair, Ctrl and Shift", {{"localHotkeyVk", "32"}, {"localHotkeyModifiers", "6"}}, {{32, 17}}},
      {"older pair, every modifier", {{"localHotkeyVk", "65"}, {"localHotkeyModifiers", "15"}}, {{65, 85}}},
      {"older pair, invalid key gives none", {{"localHotkeyVk", "-1"}}, {}},
      {"older pair, text key gives none", {{"localHotkeyVk", R"("A")"}}, {}},
      {"older pair, zero key gives none", {{"localHotkeyVk", "0"}}, {}},
      {"older pair, invalid modifiers give none", {{"localHotkeyVk", "65"}, {"localHotkeyModifiers", "1.5"}}, {{65, 0}}},
      {"list not an array: older pair", {{"localHotkeyBindings", "null"}, {"localHotkeyVk", "66"}}, {{66, 0}}},
      {"empty list wins over the pair", {{"localHotkeyBindings", "[]"}, {"localHotkeyVk", "66"}}, {}},
      {"list elements",
       {{"localHotkeyBindings",
         R"([{"vk":32,"sides":17},{"vk":0},{"vk":-3},{"sides":1},"x",{"vk":4294967296},{"vk":4294967295,"sides":65536},
            {"vk":70,"sides":-1},{"vk":71.0}])"}},
       {{32, 17}, {4294967295u, 0}, {70, 0}}},
      {"seven bindings keep the first five",
       {{"localHotkeyBindings", R"([{"vk":1},{"vk":2},{"vk":3},{"vk":4},{"vk":5},{"vk":6},{"vk":7}])"}},
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_dictation_shortcut_settings(reader_of(c.settings)).bindings, c.bindings) << c.name;
  }
}

}  // namespace
}  // namespace zuvo::hub
