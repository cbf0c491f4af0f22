// The take's road with the speech service out of reach: the dictation socket points at a closed
// 127.0.0.1 port, so the take's line is never made, and the take is decoded on this PC by the
// speech worker child (this test program started again as the worker, as the hub starts its
// own executable) over the real speech library, then typed into the focused field.

#include "hub/dictation/take/assembly/dictation_assembly.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/test_child.h"
#include "base/utf.h"
#include "desktop/dictation_socket/websocket_runtime.h"
#include "hub/dictation/local_speech/local_dictation.h"
#include "hub/dictation/local_speech/speech_worker.h"
#include "hub/dictation/pill/pill_channel.h"
#include "hub/dictation/pill/pill_publication.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "hub/shell/shell_test_support.h"
#include "os/audio/scripted_microphones.h"
#include "os/clock/clock.h"
#include "os/desktop/scripted_desktop.h"
#include "stt-core/engine/test_models.h"
#include "testing/audio_samples.h"
#include "testing/fake_cloud.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::take::assembly {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace socket = desktop::dictation_socket;
namespace models = stt_core::engine::testing;
namespace fs = std::filesystem;

const base::test_child::Job worker_job("stt-worker", [](const std::string&) -> int { run_speech_worker_and_exit(); });

constexpr std::uint16_t kShortcut = 0x78;  // F9
constexpr std::uint32_t kPacketFrames = 480;

// Waits for `ready`, checking every 5 ms; false after 60 s (decoding runs under the sanitizers).
// The scripted desktop and the pill recorder have no change signal to wait on.
template <class F>
bool eventually(F ready) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lock(mu);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    cv.wait_for(lock, 5ms);
  }
  return true;
}

// One shell with the pill window and the pill thread for the whole test program.
class PillWatch {
 public:
  static PillWatch& get() {
    static PillWatch watch;
    return watch;
  }
  std::vector<json> all() { return pill_.values(); }

 private:
  PillWatch() : app_(make()) {
    app_.listen(std::string(kPillEvent), [this](const shell::Event& e) { pill_.add(e.payload); });
    EXPECT_TRUE(start_pill_threads(app_));
  }
  static shell::App make() {
    shell::AppBuilder builder(
        shell::test_config({shell::window_named("main"), shell::window_named(std::string(kPillWindowLabel))}));
    auto app = builder.build();
    if (!app) std::abort();
    return *app;
  }
  shell::App app_;
  shell::Recorder<json> pill_;
};

using platform::StageLines;

// A port nothing listens on: the fake cloud's, after it stopped.
std::uint16_t closed_port() {
  testing::FakeCloud cloud({.tls = true});
  return cloud.port();
}

class LocalRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    pill_from_ = PillWatch::get().all().size();
    desktop_.open_app_with_field(
        4242, "C:\\Apps\\Writer.exe", "Writer",
        os::ElementSpec{.control_type = os::control_type::kEdit, .name = "Body", .text_field = true, .text = "Dear team."});
  }
  void TearDown() override {
    assembly_.reset();
    local_.reset();
    if (HasFailure()) {
      std::string drawn;
      for (const auto& p : PillWatch::get().all()) drawn += p.dump() + "\n";
      ADD_FAILURE() << "stage log:\n" << lines_.text() << "pill:\n" << drawn;
    }
  }

  fs::path models_folder() const { return home_.root() / "appdata" / "zuvo" / "Models"; }

  // A microphone that plays `samples` once and is then lost, so the take ends sealed with all of
  // them heard, whenever the key is let go.
  void add_microphone(const testing::WavAudio& audio) {
    const auto wav = home_.root() / "voice.wav";
    ASSERT_TRUE(testing::write_wav_file(wav, audio));
    auto mic = os::scripted_microphone_from_wav(wav, "mic-1", "Desk microphone");
    ASSERT_TRUE(mic);
    mic->packet_frames = kPacketFrames;
    mic->lost_after_packets = (audio.samples.size() + kPacketFrames - 1) / kPacketFrames;
    microphones_->add(std::move(*mic));
    microphones_->set_default("mic-1");
  }

  void start(std::string model_id) {
    local_speech::LocalDictationOptions local;
    local.model_id = std::move(model_id);
    local.worker.environment = {{"ZUVO_TEST_CHILD_JOB", "stt-worker"},
                                {"ZUVO_STT_ENGINE_DIR", fs::path(ZUVO_STT_FFI_PATH).parent_path().string()},
                                {"APPDATA", (home_.root() / "appdata").string()}};
    auto started = local_speech::LocalDictation::start(std::move(local));
    ASSERT_TRUE(started);
    local_ = std::move(*started);

    DictationOptions options;
    options.mode = GestureMode::hold;
    options.bindings = {ShortcutBinding{kShortcut, 0}};
    options.read_setting = [](std::string_view) { return std::optional<nlohmann::json>(); };
    options.signed_in_account = [] { return std::optional<std::string>("user-1"); };
    options.speech_origin = "https://127.0.0.1:" + std::to_string(closed_port());
    options.token = std::make_shared<socket::TokenCell>();
    options.token->set(base::SecretString("tok-local"));
    options.dictation_rules = {{"removeFillers", true},
                               {"language", "en"},
                               {"corrections", json::array({json::array({"teh", "the"})})}};
    options.local_speech = local_;
    auto built = assemble_dictation(
        DictationPlatform{desktop_.platform(), microphones_, os::make_real_clock(), runtime_, execution_, 77},
        std::move(options));
    ASSERT_TRUE(built) << built.error().message;
    assembly_ = std::move(*built);
    ASSERT_TRUE(eventually([&] { return lines_.any_containing("local-mic hotkey: key hook installed"); }));
  }

  // Presses the shortcut and lets it go once the microphone has played everything.
  TakeId take_one() {
    auto& keyboard = desktop_.scripted_keyboard();
    keyboard.press(kShortcut);
    TakeId take = 0;
    EXPECT_TRUE(eventually([&] { return (take = assembly_->controller_gauges().current_take.load()) != 0; }));
    EXPECT_TRUE(eventually([&] { return lines_.any_containing("ended by microphone_fault"); }));
    keyboard.release(kShortcut);
    return take;
  }

  std::string field_text() {
    auto field = desktop_.platform().focused_field.read();
    return field ? base::utf16_to_utf8_lossy(field->text) : std::string();
  }
  bool drawn(std::string_view kind, std::string_view title = {}) {
    const auto all = PillWatch::get().all();
    return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(pill_from_, all.size())), all.end(),
                       [&](const json& p) {
                         return p.value("kind", std::string()) == kind &&
                                (title.empty() || p.value("title", std::string()) == title);
                       });
  }

  StageLines lines_;
  testing::TempHome home_;
  os::ScriptedDesktop desktop_;
  std::shared_ptr<os::ScriptedMicrophones> microphones_ = std::make_shared<os::ScriptedMicrophones>();
  std::shared_ptr<socket::WebSocketRuntime> runtime_ = std::make_shared<socket::WebSocketRuntime>();
  os::ScriptedExecutionState execution_;
  std::shared_ptr<local_speech::LocalDictation> local_;
  std::unique_ptr<DictationAssembly> assembly_;
  std::size_t pill_from_ = 0;
};

// The done-when of offline dictation: real speech, the real recogniser, typed where the caret is.
TEST_F(LocalRoad, SpokenTakeWithTheServiceUnreachableIsDecodedOnThisPcAndTyped) {
  if (!models::debian_pocketsphinx_model()) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
  if (!models::espeak_available()) GTEST_SKIP() << "espeak-ng is not installed";
  ASSERT_TRUE(models::install_pocketsphinx_model(models_folder(), "en-us-pocketsphinx"));
  int rate = 0;
  auto spoken = models::speak("the weather today is good and i will call my mother", &rate, home_.root());
  ASSERT_TRUE(spoken) << spoken.error().message;
  add_microphone(testing::WavAudio{rate, 1, std::move(*spoken)});
  start("en-us-pocketsphinx");

  const TakeId take = take_one();
  ASSERT_NE(take, 0u);
  ASSERT_TRUE(eventually([&] { return field_text() != "Dear team."; })) << "something was typed";
  ASSERT_TRUE(eventually([&] { return drawn("inserted"); }));
  const std::string typed = base::ascii_lower(field_text());
  EXPECT_TRUE(typed.starts_with("dear team. ")) << typed;
  int heard = 0;
  for (const char* word : {"weather", "today", "will", "call", "mother"}) {
    if (typed.find(word) != std::string::npos) ++heard;
  }
  EXPECT_GE(heard, 2) << typed;

  const std::string prefix = "take=g" + std::to_string(take) + " ";
  EXPECT_TRUE(lines_.any_containing(prefix + "online did not start (")) << "the line was never made";
  EXPECT_TRUE(lines_.any_containing(prefix + "decoded on this PC"));
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
}

// The same road with a scripted model, so that the exact words can be checked.
TEST_F(LocalRoad, ScriptedModelWordsAreTypedThroughTheDictationRules) {
  ASSERT_TRUE(models::install_scripted_model(models_folder(), "scripted-en", R"({"text":"um, send teh report"})"));
  add_microphone(testing::WavAudio{48000, 1, testing::sine_samples(440, 1000, 48000)});
  start("scripted-en");
  take_one();
  // Filler removal and corrections, then a space and a capital after the field's "Dear team.".
  ASSERT_TRUE(eventually([&] { return field_text() == "Dear team. Send the report"; })) << field_text();
  EXPECT_TRUE(eventually([&] { return drawn("inserted"); }));
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
}

// This PC cannot decode either: the take ends with the unfinished notice and types nothing.
TEST_F(LocalRoad, TakeThisPcCannotDecodeEndsWithANoticeAndTypesNothing) {
  add_microphone(testing::WavAudio{48000, 1, testing::sine_samples(440, 1000, 48000)});
  start("not-installed");
  const TakeId take = take_one();
  ASSERT_TRUE(eventually([&] {
    return lines_.any_containing("take=g" + std::to_string(take) +
                      " this PC could not decode the take (local_speech_failed: ModelMissing: model missing: "
                      "not-installed)");
  }));
  EXPECT_TRUE(eventually([&] { return drawn("notice", "Couldn\u2019t finish"); }));
  EXPECT_EQ(field_text(), "Dear team.");
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::assembly
