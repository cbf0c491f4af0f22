#include "hub/dictation/microphone/microphone_choice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::microphone {
namespace {

using nlohmann::json;

const std::string kUsb = "{0.0.1.00000000}.{aaa}";
const std::string kHeadset = "{0.0.1.00000000}.{bbb}";
const std::string kGone = "{0.0.1.00000000}.{ccc}";

std::string path(const std::string& endpoint) {
  return R"(\\?\SWD#MMDEVAPI#)" + endpoint + "#{2eef81be-33fa-4800-9670-1cd474972c3f}";
}

DeviceInventory inventory(std::optional<std::string> default_id) {
  DeviceInventory list;
  list.endpoints = {{kUsb, "USB Microphone", true}, {kHeadset, "Headset", true}};
  list.default_endpoint_id = std::move(default_id);
  return list;
}

struct Settings {
  std::optional<json> microphones;
  std::optional<json> mic_priority;
};

MicChoice choose(const std::optional<DeviceInventory>& devices, const Settings& settings) {
  MicDeviceList list;
  if (devices) list.replace(*devices);
  std::vector<std::string> asked;
  auto choice = choose_microphone(list, [&](std::string_view key) -> std::optional<json> {
    asked.emplace_back(key);
    if (key == "microphones") return settings.microphones;
    if (key == "micPriority") return settings.mic_priority;
    return std::nullopt;
  });
  if (devices) {
    EXPECT_EQ(asked, (std::vector<std::string>{"microphones", "micPriority"}));
  }
  return choice;
}

json custom(std::vector<std::string> order, json devices) {
  return json{{"mode", "Custom"}, {"order", std::move(order)}, {"devices", std::move(devices)}};
}

TEST(MicrophoneChoice, FromPriorityListsAndDeviceLists) {
  struct Case {
    std::string name;
    std::optional<DeviceInventory> devices;
    Settings settings;
    MicChoice expected;
  };
  const Case cases[] = {
      {"device list not read yet", std::nullopt, {custom({kUsb}, {{kUsb, json::object()}}), std::nullopt},
       {"Windows' default input (the device list is not read yet)", std::nullopt, std::nullopt, 0}},
      {"no settings: the default input", inventory(kHeadset), {},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 0}},
      {"listed, present, with channel and warmth", inventory(kHeadset),
       {custom({path(kUsb)}, {{path(kUsb), {{"channel", 1}, {"warmth", "Minute"}}}}), std::nullopt},
       {"from the microphone list: USB Microphone (channel 2)", kUsb, 1, 2}},
      {"channel 0 is channel 1", inventory(kHeadset), {custom({kUsb}, {{kUsb, {{"channel", 0}}}}), std::nullopt},
       {"from the microphone list: USB Microphone (channel 1)", kUsb, 0, 0}},
      {"listed microphone disconnected: the default input", inventory(kHeadset),
       {custom({kGone}, {{kGone, {{"warmth", "Selected"}}}}), std::nullopt},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 0}},
      {"first present of the order wins", inventory(kHeadset),
       {custom({kGone, kUsb, kHeadset}, {{kGone, json::object()}, {kUsb, json::object()}, {kHeadset, json::object()}}),
        std::nullopt},
       {"from the microphone list: USB Microphone (all channels)", kUsb, std::nullopt, 0}},
      {"listed winner is the default input, kept warm", inventory(kHeadset),
       {custom({kHeadset}, {{kHeadset, {{"warmth", "selected"}}}}), std::nullopt},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 3}},
      {"order ignoring ASCII case", inventory(kHeadset),
       {custom({"{0.0.1.00000000}.{AAA}"}, {{"{0.0.1.00000000}.{AAA}", {{"warmth", 1}}}}), std::nullopt},
       {"from the microphone list: USB Microphone (all channels)", kUsb, std::nullopt, 1}},
      {"automatic mode keeps to the default", inventory(kHeadset),
       {json{{"mode", "Automatic"}, {"order", {kUsb}}, {"devices", {{kUsb, json::object()}}}}, std::nullopt},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 0}},
      {"saved default input gives its warmth", inventory(kHeadset),
       {json{{"devices", {{path(kHeadset), {{"warmth", "Seconds30"}, {"channel", 3}}}}}}, std::nullopt},
       {"Windows' default input: Headset (channel 4)", kHeadset, 3, 1}},
      {"no default and nothing listed present", inventory(std::nullopt),
       {custom({kGone}, {{kGone, json::object()}}), std::nullopt},
       {"Windows' default input (none is named): unnamed (all channels)", std::nullopt, std::nullopt, 0}},
      {"default missing from the list is unnamed", inventory(kGone), {},
       {"Windows' default input: unnamed (all channels)", kGone, std::nullopt, 0}},
      {"no endpoints at all", DeviceInventory{{}, {}, kGone, std::nullopt}, {custom({kUsb}, {{kUsb, json::object()}}), std::nullopt},
       {"Windows' default input: unnamed (all channels)", kGone, std::nullopt, 0}},
      {"invalid setting (ordered id not remembered) counts as none; micPriority is not read for it",
       inventory(kHeadset), {custom({kUsb}, json::object()), json::array({{{"id", kUsb}, {"keepWarm", true}}})},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 0}},
      {"setting of the wrong type", inventory(kHeadset), {json("Custom"), std::nullopt},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 0}},
      {"older list when microphones is null", inventory(kHeadset),
       {json(nullptr), json::array({{{"id", path(kUsb)}, {"name", "USB"}, {"keepWarm", true}}})},
       {"from the microphone list: USB Microphone (all channels)", kUsb, std::nullopt, 3}},
      {"older list led by an entry without id is not an order", inventory(kHeadset),
       {std::nullopt, json::array({{{"id", nullptr}, {"name", "Default"}}, {{"id", kUsb}, {"keepWarm", true}}})},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 0}},
      {"older list that does not read", inventory(kHeadset), {std::nullopt, json::array({{{"keepWarm", 1}}})},
       {"Windows' default input: Headset (all channels)", kHeadset, std::nullopt, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(choose(c.devices, c.settings), c.expected) << c.name;
}

TEST(MicrophoneChoice, InactiveEndpointsAreNotPresent) {
  auto devices = inventory(kHeadset);
  devices.endpoints[0].active = false;
  EXPECT_EQ(choose(devices, {custom({kUsb}, {{kUsb, json::object()}}), std::nullopt}).device, kHeadset);
}

TEST(MicrophoneChoice, HubSettingsWithoutAStoreUseTheDefaultInput) {
  MicDeviceList list;
  list.replace(inventory(kUsb));
  EXPECT_EQ(choose_microphone(list), (MicChoice{"Windows' default input: USB Microphone (all channels)", kUsb, std::nullopt, 0}));
}

TEST(MicrophonePriorityList, OlderListIsMigrated) {
  const DefaultInput headset{kHeadset, "Headset"};
  // The order ends at the first entry without id; the default input is remembered at the end.
  const json older = json::array({{{"id", kUsb}, {"keepWarm", true}},
                                  {{"name", "no id"}},
                                  {{"id", kGone}},
                                  {{"id", kUsb}, {"keepWarm", false}}});
  EXPECT_EQ(microphone_priority_list(std::nullopt, older, headset),
            (MicPriorityList{{{kUsb, std::nullopt, 3}, {kGone, std::nullopt, 0}, {path(kHeadset), std::nullopt, 0}},
                             {kUsb},
                             true}));
  // An older entry naming the default input is the default's saved id.
  const json with_default = json::array({{{"name", "no id"}}, {{"id", path("{0.0.1.00000000}.{BBB}")}}});
  EXPECT_EQ(microphone_priority_list(json(nullptr), with_default, headset),
            (MicPriorityList{{{path("{0.0.1.00000000}.{BBB}"), std::nullopt, 0}}, {}, false}));
  // Without an order the remembered ids other than the default's are listed, not in use.
  EXPECT_EQ(microphone_priority_list(std::nullopt, json::array({{{"id", nullptr}}, {{"id", kUsb}}}), headset),
            (MicPriorityList{{{kUsb, std::nullopt, 0}, {path(kHeadset), std::nullopt, 0}}, {kUsb}, false}));
}

TEST(MicrophonePriorityList, OlderListKeepsAtMostSixtyThreeOfItsOwn) {
  json older = json::array();
  for (int i = 0; i < 64; ++i) older.push_back({{"id", "mic-" + std::to_string(i)}});
  const auto list = microphone_priority_list(std::nullopt, older, DefaultInput{kHeadset, "Headset"});
  ASSERT_EQ(list.saved.size(), 64u);
  EXPECT_EQ(list.saved[62].id, "mic-62");
  EXPECT_EQ(list.saved[63].id, path(kHeadset));
  EXPECT_EQ(list.order.size(), 63u);
  older.push_back({{"id", "mic-64"}});  // 65 entries: not a short array
  EXPECT_EQ(microphone_priority_list(std::nullopt, older, std::nullopt), MicPriorityList{});
}

TEST(MicrophonePriorityList, SettingLimitsMakeItInvalid) {
  const std::pair<std::string, json> invalid[] = {
      {"duplicate order id", custom({kUsb, kUsb}, {{kUsb, json::object()}})},
      {"channel 64", custom({kUsb}, {{kUsb, {{"channel", 64}}}})},
      {"known channels 65", custom({kUsb}, {{kUsb, {{"knownChannels", 65}}}})},
      {"unknown warmth", custom({kUsb}, {{kUsb, {{"warmth", "Hour"}}}})},
      {"name not text", custom({kUsb}, {{kUsb, {{"name", 5}}}})},
      {"mode out of range", json{{"mode", 2}}},
      {"migratedWarmth not boolean", json{{"migratedWarmth", 0}}},
      {"empty id", custom({""}, {{"", json::object()}})},
  };
  for (const auto& [name, value] : invalid) {
    EXPECT_EQ(microphone_priority_list(value, std::nullopt, std::nullopt), MicPriorityList{}) << name;
  }
  EXPECT_EQ(microphone_priority_list(custom({kUsb}, {{kUsb, {{"channel", 63}, {"knownChannels", 64}, {"warmth", 2}}}}),
                                     std::nullopt, std::nullopt),
            (MicPriorityList{{{kUsb, 63, 2}}, {kUsb}, true}));
}

}  // namespace
}  // namespace zuvo::hub::dictation::microphone
