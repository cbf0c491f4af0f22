#include "hub/dictation/settings_view/settings_change.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {
namespace {

using K = ChangeKind;

template <ChangeKind V, class... A>
Change change(A&&... args) {
  return make_tagged<Change, V>(std::forward<A>(args)...);
}

TEST(SettingsChange, ReadsEachShapeOfVariant) {
  const std::pair<const char*, Change> cases[] = {
      {R"({"kind":"mode","value":"toggle"})", change<K::mode>(ValueChange<K::mode>{"toggle"})},
      {R"({"on":true,"kind":"pressReturn"})", change<K::press_return>(SwitchChange<K::press_return>{true})},
      {R"({"kind":"showPet","on":false,"extra":{"any":[1]}})", change<K::show_pet>(SwitchChange<K::show_pet>{false})},
      {R"({"kind":"keep","value":"week"})", change<K::keep>(KeepChange{"week", false})},
      {R"({"kind":"keep","value":"week","confirmed":true})", change<K::keep>(KeepChange{"week", true})},
      {R"({"kind":"translate","target":"de"})", change<K::translate>(TranslateChange{"de"})},
      {R"({"kind":"styleInstructions","text":""})", change<K::style_instructions>(StyleInstructionsChange{""})},
      {R"({"kind":"language","edit":"add","code":"fr"})", change<K::language>(LanguageChange{"add", "fr"})},
      {R"({"kind":"language","edit":"auto","code":null})", change<K::language>(LanguageChange{"auto", std::nullopt})},
      {R"({"kind":"microphone","edit":"auto"})", change<K::microphone>(MicrophoneChange{"auto", std::nullopt})},
      {R"({"kind":"device","id":"m1","warmth":"warm","knownChannels":2})",
       change<K::device>(DeviceChange{"m1", "warm", std::nullopt, 2, std::nullopt})},
      {R"({"kind":"device","id":"m1","warmth":"cold","channel":65535,"knownChannels":0,"volume":0.5,"gain":"x"})",
       change<K::device>(DeviceChange{"m1", "cold", 65535, 0, Float32{0.5f}})},
      {R"({"kind":"device","id":"m1","warmth":"cold","knownChannels":1,"volume":3})",
       change<K::device>(DeviceChange{"m1", "cold", std::nullopt, 1, Float32{3.0f}})},
      {R"(["tone","casual"])", change<K::tone>(ValueChange<K::tone>{"casual"})},
  };
  for (const auto& [text, want] : cases) {
    auto got = read_settings_change(nlohmann::json::parse(text));
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().text();
    EXPECT_EQ(*got, want) << text;
    auto by_text = base::codec::read_json_text<Change>(text);
    ASSERT_TRUE(by_text.has_value()) << text << ": " << by_text.error().text();
    EXPECT_EQ(*by_text, want) << text;
  }
}

TEST(SettingsChange, RefusalsNameTheProblem) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"value":"toggle"})", "missing field `kind`"},
      {R"({"kind":"Mode","value":"toggle"})",
       "unknown variant `Mode`, expected one of `mode`, `sounds`, `pressReturn`, `capitalise`, `tailTrim`, "
       "`screenContext`, `codingApps`, `learnFromFixes`, `place`, `liveWords`, `hideWhileTalking`, `showPet`, "
       "`media`, `keep`, `petSize`, `petPlacement`, `keepPet`, `translate`, `cleanupLevel`, `tone`, "
       "`styleInstructions`, `language`, `microphone`, `device`"},
      {R"({"kind":"sounds"})", "missing field `on`"},
      {R"({"kind":"sounds","on":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"kind":"keep","confirmed":true})", "missing field `value`"},
      {R"({"kind":"microphone","id":"m1"})", "missing field `edit`"},
      {R"({"kind":"device","id":"m1","warmth":"warm","knownChannels":70000})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"kind":"device","id":"m1","warmth":"warm","knownChannels":1,"channel":-1})",
       "invalid value: integer `-1`, expected u16"},
      {R"({"kind":"device","id":"m1","warmth":"warm","knownChannels":1,"volume":"loud"})",
       "invalid type: string \"loud\", expected f64"},
      {R"({"kind":"device","id":"m1","warmth":"warm"})", "missing field `knownChannels`"},
      {R"("mode")", "invalid type: string \"mode\", expected internally tagged enum Change"},
  };
  for (const auto& [text, message] : cases) {
    auto got = read_settings_change(nlohmann::json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
  auto repeated = base::codec::read_json_text<Change>(R"({"kind":"tone","value":"a","value":"b"})");
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().message, "duplicate field `value`");
}

TEST(SettingsChange, KindAndDeviceFieldLookups) {
  EXPECT_EQ(settings_change_kind("mode"), K::mode);
  EXPECT_EQ(settings_change_kind("styleInstructions"), K::style_instructions);
  EXPECT_EQ(settings_change_kind("device"), K::device);
  EXPECT_EQ(settings_change_kind("Device"), std::nullopt);
  EXPECT_EQ(settings_change_kind("devic"), std::nullopt);
  EXPECT_EQ(settings_change_kind("devices"), std::nullopt);

  EXPECT_EQ(device_change_field("id"), DeviceField::id);
  EXPECT_EQ(device_change_field("warmth"), DeviceField::warmth);
  EXPECT_EQ(device_change_field("channel"), DeviceField::channel);
  EXPECT_EQ(device_change_field("knownChannels"), DeviceField::known_channels);
  EXPECT_EQ(device_change_field("volume"), DeviceField::volume);
  EXPECT_EQ(device_change_field("kind"), std::nullopt);
  EXPECT_EQ(device_change_field("known_channels"), std::nullopt);
}

TEST(SettingsChange, VolumeBeyondFloatRangeIsInfinite) {
  auto got = read_settings_change(
      nlohmann::json::parse(R"({"kind":"device","id":"m","warmth":"w","knownChannels":0,"volume":1e300})"));
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(std::isinf(std::get<DeviceChange>(got->content).volume->value));
}

}  // namespace
}  // namespace zuvo::hub::dictation
