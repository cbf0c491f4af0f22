// One real capture and one inventory through the sound server: a private pulseaudio with a pipe
// source fed from generated audio. Skipped when no such server can be started here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "desktop/wasapi_input/inventory.h"
#include "desktop/wasapi_input/system.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::wasapi_input {
namespace {

class PulseServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "pulseaudio or pactl is not installed";
    }
    const auto dir = dir_.path().string();
    server_ = "unix:" + dir + "/pulse.sock";
    fifo_ = dir_.path() / "mic.fifo";
    // Its own runtime folder and socket; it exits by itself if the test dies before `pactl exit`.
    const std::string command =
        "XDG_RUNTIME_DIR='" + dir + "' HOME='" + dir + "' pulseaudio --daemonize=no -n --system=false "
        "--use-pid-file=false --exit-idle-time=20 --disallow-exit=false "
        "--load='module-native-protocol-unix socket=" + dir + "/pulse.sock auth-anonymous=1' "
        "--load='module-pipe-source source_name=zuvo_test_mic file=" + fifo_.string() +
        " format=s16le rate=48000 channels=1' >'" + dir + "/server.log' 2>&1 &";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "pulseaudio could not be started";
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (std::filesystem::exists(fifo_)) {
        if (auto mics = os::make_pulse_microphones(server_)) {
          mics_ = *mics;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server is another process
    }
    if (!mics_) GTEST_SKIP() << "private pulseaudio did not answer (see its log in " << dir << ")";
    started_ = true;
  }

  void TearDown() override {
    stop_feeding_ = true;
    if (writer_.joinable()) writer_.join();
    mics_.reset();
    if (started_) std::system(("pactl -s '" + server_ + "' exit >/dev/null 2>&1").c_str());
  }

  // Feeds the pipe source a 440 Hz tone until the test ends. A pipe source reads as fast as it is
  // fed, so a tone written once could be gone before the capture stream is connected.
  void feed() {
    writer_ = std::thread([this] {
      const auto tone = testing::sine_samples(440, 100, 48000);
      std::ofstream out(fifo_, std::ios::binary);
      while (!stop_feeding_ && out) {
        out.write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
        out.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // paces the writer, not a wait
      }
    });
  }

  testing::TempDir dir_;
  std::string server_;
  std::filesystem::path fifo_;
  std::shared_ptr<os::Microphones> mics_;
  std::thread writer_;
  std::atomic<bool> stop_feeding_ = false;
  bool started_ = false;
};

TEST_F(PulseServer, InventoryListsThePipeSource) {
  auto inventory = capture_device_inventory(mics_);
  ASSERT_TRUE(inventory.has_value()) << inventory.error().text();
  bool found = false;
  for (const auto& e : inventory->endpoints) found = found || e.id == "zuvo_test_mic";
  EXPECT_TRUE(found);
  EXPECT_TRUE(inventory->name_failures.empty());
  EXPECT_EQ(inventory->default_endpoint_id, "zuvo_test_mic");
}

TEST_F(PulseServer, CapturesTheFedTone) {
  auto control = std::make_shared<CaptureControl>();
  auto made = wasapi_capture_thread_setup(control, mics_);
  ASSERT_TRUE(made.has_value()) << made.error().text();
  auto& system = **made;
  auto prepared = system.prepare({std::string("zuvo_test_mic"), std::nullopt});
  ASSERT_TRUE(prepared.has_value()) << prepared.error().text();
  EXPECT_EQ(prepared->mix_format, (MixFormat{48000, 0, 1, 32, 4, SampleKind::f32}));
  ASSERT_TRUE(system.start());
  feed();

  std::uint64_t frames = 0;
  std::uint64_t next_position = 0;
  float peak = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (frames < 48000) {  // one second of audio
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << frames << " frames arrived";
    auto outcome = system.wait();
    ASSERT_TRUE(outcome.has_value()) << outcome.error().text();
    for (;;) {
      auto packet = system.next_packet();
      ASSERT_TRUE(packet.has_value()) << packet.error().text();
      if (!*packet) break;
      const auto& p = **packet;
      ASSERT_TRUE(p.release_status.has_value());
      ASSERT_TRUE(p.data.has_value()) << p.data.error().text();
      EXPECT_EQ(p.device_position, next_position);
      next_position += p.frames;
      frames += p.frames;
      for (std::size_t i = 0; i + 4 <= p.data->size(); i += 4) {
        float sample;
        std::memcpy(&sample, p.data->data() + i, 4);
        peak = std::max(peak, std::fabs(sample));
      }
    }
  }
  EXPECT_GT(peak, 0.25f);  // the tone is at half of full scale
  EXPECT_TRUE(system.stop());
  EXPECT_TRUE(system.close());
}

}  // namespace
}  // namespace zuvo::desktop::wasapi_input
