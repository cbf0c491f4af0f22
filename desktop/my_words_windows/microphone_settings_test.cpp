#include "desktop/my_words_windows/microphone_settings.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;

TEST(MicrophoneEntryFromJson, TolerantFormStrictRange) {
  const auto empty = microphone_entry_from_json(json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, (MicrophoneEntry{"Microphone", std::nullopt, 0, Warmth::off}));
  EXPECT_EQ(microphone_entry_from_json({{"warmth", "seconds30"}})->warmth, Warmth::seconds30);
  EXPECT_EQ(microphone_entry_from_json({{"warmth", 1}})->warmth, Warmth::seconds30);
  EXPECT_EQ(microphone_entry_from_json({{"channel", 63}})->channel, 63);
  EXPECT_FALSE(microphone_entry_from_json({{"channel", nullptr}})->channel);
  EXPECT_EQ(microphone_entry_from_json({{"knownChannels", 64}})->known_channels, 64);
  EXPECT_TRUE(microphone_entry_from_json({{"name", std::string(256, 'n')}}));
  std::string outside;
  for (int i = 0; i < 129; ++i) outside += "\xF0\x9F\x8E\xA4";  // 258 UTF-16 units
  const std::vector<json> invalid{{{"warmth", "Hour"}},     {{"warmth", nullptr}},      {{"channel", 64}},
                                  {{"channel", "1"}},       {{"knownChannels", 65}},    {{"knownChannels", nullptr}},
                                  {{"name", 5}},            {{"name", outside}},        {{"warmth", 4}},
                                  json::array()};
  for (const json& value : invalid) EXPECT_FALSE(microphone_entry_from_json(value)) << value.dump();
}

constexpr const char* kPath = R"(\\?\SWD#MMDEVAPI#{0.0.1.00000000}.{abc}#{2eef81be-33fa-4800-9670-1cd474972c3f})";

TEST(MicrophoneIds, PathsAndSameness) {
  EXPECT_EQ(endpoint_device_path("{0.0.1.00000000}.{abc}"), kPath);
  EXPECT_EQ(endpoint_id_from_device_path(kPath), "{0.0.1.00000000}.{abc}");
  EXPECT_FALSE(endpoint_id_from_device_path(R"(\\?\SWD#MMDEVAPI##{2eef81be-33fa-4800-9670-1cd474972c3f})"));
  EXPECT_TRUE(same_microphone(kPath, "{0.0.1.00000000}.{ABC}"));
  EXPECT_FALSE(same_microphone(kPath, "{0.0.1.00000000}.{ab}"));
  EXPECT_EQ(warmth_from_name("Minute"), Warmth::minute);
  EXPECT_FALSE(warmth_from_name("minute"));
}

TEST(MicrophoneSettingsFromValues, MigratesTheOlderList) {
  const DefaultMicrophone def{"{0.0.1.00000000}.{abc}", "Desk mic"};
  struct Case {
    const char* name;
    std::optional<json> microphones;
    std::optional<json> mic_priority;
    json expected;
  };
  const std::vector<Case> cases{
      {"nothing stored: default remembered, automatic", std::nullopt, std::nullopt,
       {{"mode", "Automatic"}, {"order", json::array()},
        {"devices", {{kPath, {{"name", "Desk mic"}, {"warmth", "Off"}, {"channel", nullptr}, {"knownChannels", 0}}}}},
        {"migratedWarmth", false}}},
      {"ids before the first id-less entry join the order; the default keeps its legacy id", json(nullptr),
       json::parse(R"([{"id": "usb", "name": "USB", "keepWarm": true}, {"name": "gone"},
                       {"id": "{0.0.1.00000000}.{ABC}", "name": "Desk"}, {"id": "usb", "name": "again"}])"),
       json::parse(R"({"mode": "Custom", "order": ["usb"], "migratedWarmth": false, "devices": {
           "usb": {"name": "USB", "warmth": "Selected", "channel": null, "knownChannels": 0},
           "{0.0.1.00000000}.{ABC}": {"name": "Desk", "warmth": "Off", "channel": null, "knownChannels": 0}}})")},
      {"no ordered id: automatic with every id but the default's", std::nullopt,
       json::parse(R"([{"name": "first"}, {"id": "usb", "name": "USB"}])"),
       json::parse(R"({"mode": "Automatic", "order": ["usb"], "migratedWarmth": false, "devices": {
           "usb": {"name": "USB", "warmth": "Off", "channel": null, "knownChannels": 0},
           "\\\\?\\SWD#MMDEVAPI#{0.0.1.00000000}.{abc}#{2eef81be-33fa-4800-9670-1cd474972c3f}":
             {"name": "Desk mic", "warmth": "Off", "channel": null, "knownChannels": 0}}})")},
      {"unreadable legacy list gives the default value", std::nullopt, json::parse(R"([{"id": 5}])"),
       json::parse(R"({"mode": "Automatic", "order": [], "devices": {}, "migratedWarmth": false})")},
      {"an invalid microphones value gives the default, not the legacy list", json{{"order", {"x"}}},
       json::parse(R"([{"id": "usb"}])"),
       json::parse(R"({"mode": "Automatic", "order": [], "devices": {}, "migratedWarmth": false})")},
      {"a valid microphones value wins; mode read in any case", json::parse(R"({"mode": "custom", "order": ["a"],
           "devices": {"a": {"warmth": 2}}, "migratedWarmth": true})"),
       std::nullopt,
       json::parse(R"({"mode": "Custom", "order": ["a"], "migratedWarmth": true, "devices": {
           "a": {"name": "Microphone", "warmth": "Minute", "channel": null, "knownChannels": 0}}})")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(microphone_settings_to_json(microphone_settings_from_values(c.microphones, c.mic_priority, def)), c.expected)
        << c.name;
  }
  json long_list = json::array();
  for (int i = 0; i < 65; ++i) long_list.push_back({{"id", "m" + std::to_string(i)}});
  EXPECT_EQ(microphone_settings_from_values(std::nullopt, long_list, std::nullopt), MicrophoneSettings{});
}

MicrophoneEdit edit(MicrophoneEdit::Kind kind, std::string id, std::string name = "Microphone") {
  MicrophoneEdit e;
  e.kind = kind;
  e.id = std::move(id);
  e.name = std::move(name);
  return e;
}

TEST(ApplyMicrophoneChange, EditsAndNoChanges) {
  using K = MicrophoneEdit::Kind;
  MicrophoneSettings s;
  s = *apply_microphone_change(s, edit(K::choose, "a", "Mic A"));
  EXPECT_EQ(s.order, std::vector<std::string>{"a"});
  EXPECT_EQ(s.mode, MicrophoneMode::custom);
  s = *apply_microphone_change(s, edit(K::add, "b", "Mic B"));
  EXPECT_FALSE(apply_microphone_change(s, edit(K::add, "b", "x")));
  EXPECT_FALSE(apply_microphone_change(s, edit(K::up, "a")));
  EXPECT_FALSE(apply_microphone_change(s, edit(K::down, "b")));
  EXPECT_FALSE(apply_microphone_change(s, edit(K::choose, "")));
  s = *apply_microphone_change(s, edit(K::up, "b"));
  EXPECT_EQ(s.order, (std::vector<std::string>{"b", "a"}));
  s = *apply_microphone_change(s, edit(K::remove, "b"));
  EXPECT_EQ(saved_microphone(s, "b")->name, "Mic B");
  s = *apply_microphone_change(s, edit(K::forget, "a"));
  EXPECT_TRUE(s.order.empty());
  EXPECT_FALSE(saved_microphone(s, "a"));
  EXPECT_EQ(s.mode, MicrophoneMode::custom);

  MicrophoneEdit device{K::device, "b", "ignored", Warmth::minute, 2, 2};
  EXPECT_FALSE(apply_microphone_change(s, device));  // channel not below the known channels
  device.channel = 1;
  s = *apply_microphone_change(s, device);
  EXPECT_EQ(*saved_microphone(s, "b"), (MicrophoneEntry{"Mic B", 1, 2, Warmth::minute}));
}

TEST(MicrophoneErrorMessage, TableOrder) {
  EXPECT_EQ(microphone_error_message("IAudioClient failed: 0x80070005 (denied)").title, "Microphone access is turned off");
  EXPECT_EQ(microphone_error_message("startup_timeout_first_audio").title, "The microphone started without audio");
  EXPECT_EQ(microphone_error_message("startup_timeout_first_audio again").title, "The microphone couldn't start");
  EXPECT_EQ(microphone_error_message("startup_timeout_setup").hint, "Try again, or switch microphones.");
  EXPECT_EQ(microphone_error_message("invalid_selected_channel").title, "The selected microphone is unavailable");
}

}  // namespace
}  // namespace zuvo::desktop::my_words_windows
