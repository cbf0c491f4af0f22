#include "os/audio/microphones.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "os/audio/scripted_microphones.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

TEST(MakeMicrophones, ScriptedSourceFromTheEnvironmentReplaysTheWav) {
  testing::TempDir dir;
  const auto wav = dir.path() / "voice.wav";
  ASSERT_TRUE(testing::write_wav_file(wav, {16000, 2, testing::silence_samples(50, 16000 * 2)}));
  ASSERT_EQ(setenv("ZUVO_AUDIO_SOURCE", ("scripted:" + wav.string()).c_str(), 1), 0);
  auto mics = make_microphones();
  unsetenv("ZUVO_AUDIO_SOURCE");
  ASSERT_NE(dynamic_cast<ScriptedMicrophones*>(mics.get()), nullptr);

  auto enumerator = mics->create_enumerator();
  ASSERT_TRUE(enumerator.has_value() && *enumerator);
  auto device = (*enumerator)->default_capture_device();
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ((*device)->id().value(), platform_text("scripted-wav"));
  auto stream = (*device)->activate();
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ((*stream)->mix_format().value(), std::optional(wave_format_block(1, 16000, 2, 16, false)));
}

TEST(AudioEvents, LowestSignalledFirstAndAutoReset) {
  AudioEvents events(2);
  events.set(1);
  events.set(0);
  EXPECT_EQ(events.wait_any(), 0u);
  EXPECT_EQ(events.wait_any(), 1u);
}

}  // namespace
}  // namespace zuvo::os
