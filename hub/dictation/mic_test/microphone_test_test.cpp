#include "hub/dictation/mic_test/microphone_test.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/dictation/mic_test/mic_test_state.h"
#include "hub/shell/app_builder.h"
#include "hub/shell/shell_test_support.h"

namespace zuvo::hub::dictation {
namespace {

std::vector<std::int16_t> tone(std::size_t n) { return std::vector<std::int16_t>(n, 1200); }

TEST(MicrophoneTestRecord, RecordsFinishesAndPlaysBack) {
  MicrophoneTest t;
  const auto g = t.start_test("{mic-1}");
  EXPECT_EQ(t.view().status, "Recording\u2026");
  EXPECT_EQ(t.playback_source(), std::nullopt);  // still recording
  t.append_samples(g, tone(16000));
  t.set_level(g, 0.25f, 2);
  t.set_first_audio(g, 42.0);
  EXPECT_EQ(t.view().level, 0.25);
  EXPECT_TRUE(t.finish_test(g));
  EXPECT_FALSE(t.finish_test(g));  // that generation has passed
  const auto v = t.view();
  EXPECT_EQ(v, (MicTestView{"{mic-1}", false, 0, true, "First audio: 42 ms \u00B7 2 clipped frames",
                            "Recording stays only while this sheet is open."}));
  const auto playback = t.playback_source();
  ASSERT_TRUE(playback);
  EXPECT_EQ(playback->samples.size(), 16000u);
  EXPECT_EQ(playback->sample_rate, 16000u);
  EXPECT_EQ(playback->channels, 1);
}

TEST(MicrophoneTestRecord, FinishWithoutAudioOrWithAnOldGeneration) {
  MicrophoneTest t;
  const auto old = t.start_test("a");
  const auto g = t.start_test("b");
  EXPECT_FALSE(t.finish_test(old));
  EXPECT_TRUE(t.recording());
  t.append_samples(old, tone(10));  // late audio of the old test
  EXPECT_EQ(t.sample_count(), 0u);
  EXPECT_TRUE(t.finish_test(g));
  EXPECT_EQ(t.status(), "This microphone delivered no audio.");
  EXPECT_EQ(t.playback_source(), std::nullopt);
  // Current generation but nothing recording.
  EXPECT_FALSE(t.finish_test(t.generation()));
}

TEST(MicrophoneTestRecord, KeepsAtMostFiveSeconds) {
  MicrophoneTest t;
  const auto g = t.start_test("a");
  for (int i = 0; i < 6; ++i) t.append_samples(g, tone(16000));
  EXPECT_EQ(t.sample_count(), kMicTestMaxSamples);
}

TEST(MicrophoneTestRecord, LevelIsClampedAndClippingAdds) {
  MicrophoneTest t;
  const auto g = t.start_test("a");
  t.set_level(g, 1.7f, 3);
  EXPECT_EQ(t.level(), 1.0f);
  t.set_level(g, -0.2f, 4);
  EXPECT_EQ(t.level(), 0.0f);
  t.set_level(g + 1, 0.5f, 100);  // not the current generation
  EXPECT_EQ(t.level(), 0.0f);
  EXPECT_EQ(t.clipped_frames(), 7u);
}

TEST(MicrophoneTestRecord, StopFailAndStatusTexts) {
  MicrophoneTest t;
  EXPECT_FALSE(t.stop_test());
  EXPECT_EQ(t.status(), "");
  auto g = t.start_test("a");
  t.append_samples(g, tone(5));
  EXPECT_TRUE(t.stop_test());
  EXPECT_EQ(t.status(), "Test stopped.");
  EXPECT_EQ(t.sample_count(), 5u);  // the samples stay
  EXPECT_FALSE(t.fail_test(g, "late"));

  g = t.start_test("a");
  t.append_samples(g, tone(5));
  ASSERT_TRUE(t.finish_test(g));
  // A failure of the current generation still replaces the status after the finish.
  EXPECT_TRUE(t.fail_test(t.generation(), "Device lost"));
  EXPECT_EQ(t.status(), "Device lost");
  t.playback_failed();
  EXPECT_EQ(t.status(), "Playback could not start.");
  t.connect_first();
  EXPECT_EQ(t.status(), "Connect this microphone and finish recording first.");

  EXPECT_FALSE(t.reset_test());
  EXPECT_EQ(t.view(), (MicTestView{std::nullopt, false, 0, false, std::nullopt, ""}));
}

TEST(MicrophoneTestRecord, FirstAudioLine) {
  struct Case {
    double ms;
    std::uint64_t clipped;
    const char* line;
  };
  const Case cases[] = {
      {123.9, 4, "First audio: 123 ms \u00B7 4 clipped frames"},
      {std::numeric_limits<double>::quiet_NaN(), 0, "First audio: 0 ms \u00B7 0 clipped frames"},
      {0.4, 0, "First audio: 0 ms \u00B7 0 clipped frames"},
  };
  for (const auto& c : cases) {
    MicrophoneTest t;
    const auto g = t.start_test("a");
    t.set_level(g, 0.1f, c.clipped);
    t.set_first_audio(g, c.ms);
    EXPECT_EQ(t.view().first_audio, c.line) << c.ms;
  }
}

TEST(MicrophoneTestView, MembersInTheirOrder) {
  const MicTestView v{"{mic}", true, 0.3, false, std::nullopt, "Recording\u2026"};
  EXPECT_EQ(mic_test_view_text(v),
            "{\"device\":\"{mic}\",\"recording\":true,\"level\":0.3,\"hasRecording\":false,\"firstAudio\":null,"
            "\"status\":\"Recording\u2026\"}");
  EXPECT_EQ(mic_test_view_value(v), nlohmann::json::parse(mic_test_view_text(v)));
  MicrophoneTest t;
  t.set_level(t.start_test("x"), 0.3f, 0);
  EXPECT_EQ(t.view().level, 0.3);  // the 32-bit level by its shortest decimal
}

TEST(MicrophoneTestState, TakeStopsARunningTestAndTheViewIsSent) {
  shell::AppBuilder builder(shell::test_config({shell::window_named("main")}));
  auto app = builder.build();
  ASSERT_TRUE(app);
  shell::Recorder<nlohmann::json> views;
  app->listen(std::string(kMicTestEvent), [&](const shell::Event& e) { views.add(e.payload); });

  EXPECT_FALSE(mic_test_stop_if_running());
  EXPECT_FALSE(mic_test_may_be_running());
  {
    auto test = lock_microphone_test();
    test->start_test("{mic-2}");
  }
  EXPECT_TRUE(mic_test_may_be_running());
  ASSERT_TRUE(send_mic_test_view(*app));
  EXPECT_TRUE(mic_test_stop_if_running());
  EXPECT_FALSE(mic_test_may_be_running());
  EXPECT_FALSE(mic_test_stop_if_running());
  ASSERT_TRUE(send_mic_test_view(*app));
  ASSERT_TRUE(views.wait_for_count(2));
  const auto sent = views.values();
  EXPECT_EQ(sent[0]["recording"], true);
  EXPECT_EQ(sent[0]["device"], "{mic-2}");
  EXPECT_EQ(sent[1]["recording"], false);
  EXPECT_EQ(sent[1]["status"], "Test stopped.");
  EXPECT_EQ(sent[1], microphone_status_snapshot());
}

}  // namespace
}  // namespace zuvo::hub::dictation
