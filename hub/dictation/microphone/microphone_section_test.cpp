#include "hub/dictation/microphone/microphone_section.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::microphone {
namespace {

using nlohmann::json;

const std::string kUsb = "{0.0.1.00000000}.{aaa}";
const std::string kHeadset = "{0.0.1.00000000}.{bbb}";

std::string path(const std::string& endpoint) {
  return R"(\\?\SWD#MMDEVAPI#)" + endpoint + "#{2eef81be-33fa-4800-9670-1cd474972c3f}";
}

// A machine with two microphones (the USB one Windows' default) and a settings store in memory
// that counts its writes.
class MicrophoneSection : public ::testing::Test {
 protected:
  MicrophoneSectionServices services() {
    MicrophoneSectionServices s;
    s.inventory = [this]() -> std::optional<DeviceInventory> { return inventory; };
    s.read_setting = [this](std::string_view key) -> std::optional<json> {
      const auto it = store.find(std::string(key));
      return it == store.end() ? std::nullopt : std::optional(it->second);
    };
    s.write_microphones = [this](const json& value) -> std::expected<void, CommandError> {
      ++writes;
      store["microphones"] = value;
      return {};
    };
    s.set_input_volume = [this](std::string_view id, float volume) -> std::expected<void, CommandError> {
      volumes.emplace_back(std::string(id), volume);
      return {};
    };
    return s;
  }

  MicrophonesView change(std::string edit, std::optional<std::string> id) {
    auto view = apply_microphone_section_change(services(), MicrophoneChange{std::move(edit), std::move(id)});
    EXPECT_TRUE(view) << (view ? "" : view.error().message);
    return view ? *view : MicrophonesView{};
  }

  std::optional<DeviceInventory> inventory =
      DeviceInventory{{{kUsb, "USB Microphone", true}, {kHeadset, "Headset", true}}, {}, kUsb, std::nullopt};
  std::map<std::string, json> store;
  int writes = 0;
  std::vector<std::pair<std::string, float>> volumes;
};

TEST_F(MicrophoneSection, NothingStoredFollowsWindowsAndWritesNothing) {
  const MicrophonesView view = build_microphone_section(services());
  EXPECT_EQ(view.choice, "automatic");
  EXPECT_FALSE(view.chosen);
  EXPECT_EQ(view.in_use, "USB Microphone");
  ASSERT_EQ(view.connected.size(), 2u);
  EXPECT_EQ(view.connected[1].id, path(kHeadset));
  EXPECT_TRUE(view.connected[1].connected);
  EXPECT_FALSE(view.connected[1].saved);
  EXPECT_EQ(view.connected[1].warmth, "Off");
  EXPECT_TRUE(view.order.empty());
  EXPECT_TRUE(view.listed);
  EXPECT_EQ(writes, 0);
}

TEST_F(MicrophoneSection, ChooseAddRemoveAndTheChoiceTheyGive) {
  MicrophonesView view = change("choose", path(kHeadset));
  EXPECT_EQ(view.choice, "device");
  EXPECT_EQ(view.chosen, path(kHeadset));
  EXPECT_EQ(view.in_use, "Headset");
  ASSERT_EQ(view.order.size(), 1u);
  EXPECT_TRUE(view.order[0].saved);
  EXPECT_EQ(store["microphones"]["devices"][path(kHeadset)]["name"], "Headset");

  view = change("add", path(kUsb));
  EXPECT_EQ(view.choice, "customOrder");
  EXPECT_EQ(view.order.size(), 2u);

  change("remove", path(kHeadset));
  view = change("remove", path(kUsb));
  EXPECT_EQ(view.choice, "customOrder");  // Custom with an empty order
  EXPECT_EQ(view.in_use, "USB Microphone");
  EXPECT_EQ(writes, 4);
}

TEST_F(MicrophoneSection, UnpluggedChosenMicrophoneStaysListedLast) {
  change("choose", path(kHeadset));
  inventory->endpoints.pop_back();
  const MicrophonesView view = build_microphone_section(services());
  ASSERT_EQ(view.connected.size(), 2u);
  EXPECT_EQ(view.connected.back().id, path(kHeadset));
  EXPECT_FALSE(view.connected.back().connected);
  EXPECT_EQ(view.connected.back().name, "Headset");  // the remembered name
  EXPECT_EQ(view.in_use, "USB Microphone");
}

TEST_F(MicrophoneSection, EdgeMovesAndUnknownEditsChangeNothing) {
  change("choose", path(kHeadset));
  change("add", path(kUsb));
  const int before = writes;
  change("up", path(kHeadset));
  change("down", path(kUsb));
  change("choose", std::nullopt);
  EXPECT_EQ(writes, before);
  const auto refused = apply_microphone_section_change(services(), MicrophoneChange{"Choose", path(kUsb)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, "invalid_request");
  EXPECT_EQ(refused.error().message, "not a valid microphone change");
}

TEST_F(MicrophoneSection, LetterCaseCountsForConnectionButNotForEdits) {
  std::string upper = path(kHeadset);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  change("choose", upper);
  MicrophonesView view = build_microphone_section(services());
  EXPECT_EQ(view.in_use, "Headset");
  EXPECT_TRUE(view.order[0].connected);
  EXPECT_EQ(view.order[0].name, "Headset");
  // The connected row has the other spelling: not the remembered device.
  EXPECT_FALSE(view.connected[1].saved);
}

TEST_F(MicrophoneSection, UnreadableInventoryStillShowsTheOrder) {
  change("choose", path(kHeadset));
  inventory.reset();
  const MicrophonesView view = build_microphone_section(services());
  EXPECT_FALSE(view.listed);
  EXPECT_TRUE(view.connected.size() == 1 && !view.connected[0].connected);
  ASSERT_EQ(view.order.size(), 1u);
  EXPECT_FALSE(view.order[0].connected);
  EXPECT_EQ(view.in_use, "No microphone found");
}

TEST_F(MicrophoneSection, DeviceChanges) {
  const auto device = [&](std::string warmth, std::optional<std::uint16_t> channel, std::uint16_t known,
                          std::optional<float> volume = std::nullopt) {
    DeviceChange c{path(kUsb), std::move(warmth), channel, known, std::nullopt};
    if (volume) c.volume = Float32{*volume};
    return apply_device_section_change(services(), c);
  };
  // A channel must be below the known channels.
  ASSERT_TRUE(device("Minute", 2, 2));
  EXPECT_EQ(writes, 0);
  auto view = device("Minute", 1, 2);
  ASSERT_TRUE(view);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(view->connected[0].channel, 1);
  EXPECT_EQ(view->connected[0].known_channels, 2);
  EXPECT_EQ(view->connected[0].warmth, "Minute");
  EXPECT_TRUE(view->connected[0].saved);

  // Warmth names are exact here although stored ones read in any case.
  auto refused = device("minute", std::nullopt, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "not a valid choice");

  refused = device("Off", std::nullopt, 0, 1.5f);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "not a valid volume");
  EXPECT_TRUE(volumes.empty());
  EXPECT_EQ(writes, 1);

  ASSERT_TRUE(device("Minute", 1, 2, 0.5f));
  EXPECT_EQ(volumes, (std::vector<std::pair<std::string, float>>{{path(kUsb), 0.5f}}));
}

TEST(CheckInputVolume, RangeThenDevicePath) {
  EXPECT_EQ(check_input_volume(path(kUsb), std::nanf("")).error().kind, "invalid_request");
  EXPECT_EQ(check_input_volume(kUsb, 0.5f).error().kind, "not_connected");
  EXPECT_TRUE(check_input_volume(path(kUsb), 1.0f));
}

TEST(ReadMicrophoneSettings, MigratesTheLegacyListWithoutWriting) {
  const auto settings = read_microphone_settings(
      [](std::string_view key) -> std::optional<json> {
        if (key == "micPriority") return json::parse(R"([{"name":"Headset","id":"x","keepWarm":true}])");
        return std::nullopt;
      },
      DefaultMicrophone{kUsb, "USB Microphone"});
  EXPECT_EQ(settings.mode, desktop::my_words_windows::MicrophoneMode::custom);
  EXPECT_EQ(settings.order, (std::vector<std::string>{"x"}));
  EXPECT_EQ(settings.devices.size(), 2u);  // the default is remembered too
}

}  // namespace
}  // namespace zuvo::hub::dictation::microphone
