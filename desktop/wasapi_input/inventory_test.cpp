#include "desktop/wasapi_input/inventory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "os/audio/scripted_microphones.h"

namespace zuvo::desktop::wasapi_input {
namespace {

using os::AudioCall;

void wait_for_scans(std::uint32_t count) {
  while (inventory_scans_in_flight() != count) std::this_thread::yield();
}

class InventoryFixture : public ::testing::Test {
 protected:
  std::shared_ptr<os::ScriptedMicrophones> mics_ = std::make_shared<os::ScriptedMicrophones>();
};

TEST_F(InventoryFixture, ListsEndpointsNamesAndDefault) {
  mics_->add(os::silent_scripted_microphone("{a}", "Desk microphone", 10));
  auto broken = os::silent_scripted_microphone("{b}", "Headset", 10);
  broken.name_failure = os::NameFailure{os::NameStage::open_properties, 0x80070005};
  mics_->add(broken);
  auto unnamed = os::silent_scripted_microphone("{c}", "", 10);
  mics_->add(unnamed);
  auto disabled = os::silent_scripted_microphone("{d}", "Off", 10);
  disabled.state = os::kDeviceStateDisabled;
  mics_->add(disabled);
  mics_->set_default("{a}");

  auto inventory = capture_device_inventory(mics_);
  ASSERT_TRUE(inventory.has_value()) << inventory.error().text();
  EXPECT_EQ(inventory->endpoints, (std::vector<EndpointEntry>{
                                      {"{a}", "Desk microphone", true},
                                      {"{b}", "{b}", true},
                                      {"{c}", "", true},
                                  }));
  ASSERT_EQ(inventory->name_failures.size(), 1u);
  EXPECT_EQ(inventory->name_failures[0].error.text(), "wasapi_open_properties (0x80070005)");
  EXPECT_EQ(inventory->default_endpoint_id, "{a}");
  EXPECT_FALSE(inventory->default_endpoint_error.has_value());
  wait_for_scans(0);
}

TEST_F(InventoryFixture, DefaultEndpointOutcomes) {
  mics_->add(os::silent_scripted_microphone("{a}", "Desk microphone", 10));
  // No default endpoint at all: neither an id nor an error.
  auto none = capture_device_inventory(mics_);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->default_endpoint_id || none->default_endpoint_error);

  mics_->fail(AudioCall::default_device, 0x80004005);
  auto failed = capture_device_inventory(mics_);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->default_endpoint_error->text(), "wasapi_get_default_endpoint (0x80004005)");
  EXPECT_EQ(failed->endpoints.size(), 1u);
}

TEST_F(InventoryFixture, ScanFailuresNameTheirStep) {
  const std::pair<AudioCall, std::string> cases[] = {
      {AudioCall::enter_thread, "wasapi_com_initialize (0x80004005)"},
      {AudioCall::create_enumerator, "wasapi_create_enumerator (0x80004005)"},
      {AudioCall::enumerate, "wasapi_enumerate_capture (0x80004005)"},
      {AudioCall::device_id, "wasapi_get_endpoint_id (0x80004005)"},
  };
  mics_->add(os::silent_scripted_microphone("{a}", "Desk microphone", 10));
  for (const auto& [call, text] : cases) {
    mics_->clear_failures();
    mics_->fail(call, 0x80004005);
    auto inventory = capture_device_inventory(mics_);
    ASSERT_FALSE(inventory.has_value()) << text;
    EXPECT_EQ(inventory.error().text(), text);
  }
}

TEST_F(InventoryFixture, HungEngineGivesBusyAndTimeoutAndPlacesComeBack) {
  mics_->add(os::silent_scripted_microphone("{a}", "Desk microphone", 10));
  mics_->hold_enumeration(true);
  std::vector<std::thread> callers;
  std::vector<CaptureResult<DeviceInventory>> results(8, std::unexpected(CaptureError::closed()));
  for (std::size_t i = 0; i < 8; ++i) {
    callers.emplace_back([&, i] { results[i] = capture_device_inventory(mics_); });
  }
  wait_for_scans(8);
  EXPECT_EQ(capture_device_inventory(mics_).error(), CaptureError::busy());
  for (auto& t : callers) t.join();
  for (const auto& r : results) EXPECT_EQ(r.error(), CaptureError::unconfirmed_timeout());
  EXPECT_EQ(inventory_scans_in_flight(), 8u);  // abandoned scans still hold their places
  mics_->hold_enumeration(false);
  wait_for_scans(0);
  EXPECT_TRUE(capture_device_inventory(mics_).has_value());
}

}  // namespace
}  // namespace zuvo::desktop::wasapi_input
