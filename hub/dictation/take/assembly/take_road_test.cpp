// The take's whole road, assembled: the dictation shortcut on the scripted desktop, a tone
// through the scripted microphone and the capture owner, the take streamed on a line of the
// scripted realtime runtime, its final result pasted into the focused field, and the pill states
// the take shows on the way, read from the real pill thread.

#include "hub/dictation/take/assembly/dictation_assembly.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/named_thread.h"
#include "desktop/dictation_socket/fake_dictation_runtime.h"
#include "hub/dictation/pill/pill_channel.h"
#include "hub/dictation/pill/pill_publication.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "hub/shell/shell_test_support.h"
#include "os/audio/scripted_microphones.h"
#include "os/clock/clock.h"
#include "os/desktop/scripted_desktop.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::take::assembly {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace socket = desktop::dictation_socket;

constexpr std::uint16_t kShortcut = 0x78;  // F9

// Waits for `ready`, checking again whenever `poke` wakes it or every 5 ms; false after 20 s.
template <class F>
bool eventually(F ready) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lock(mu);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    cv.wait_for(lock, 5ms);  // nothing notifies it: the scripted pieces have no change signal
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
  // The kinds the pill drew for `take`, in order.
  std::vector<std::string> kinds(std::uint64_t take) {
    std::vector<std::string> out;
    for (const auto& p : pill_.values()) {
      if (p.value("take", std::uint64_t{0}) == take || (p.contains("takeId") && p["takeId"] == take)) {
        out.push_back(p.value("kind", std::string()));
      }
    }
    return out;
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

bool drawn(const std::string& kind) {
  const auto all = PillWatch::get().all();
  return std::any_of(all.begin(), all.end(), [&](const json& p) { return p.value("kind", std::string()) == kind; });
}

using platform::StageLines;

class TakeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    PillWatch::get();
    app_ = desktop_.open_app_with_field(
        4242, "C:\\Apps\\Writer.exe", "Writer",
        os::ElementSpec{.control_type = os::control_type::kEdit, .name = "Body", .text_field = true});
  }
  void TearDown() override {
    assembly_.reset();
    if (HasFailure()) {
      std::string drawn_kinds;
      for (const auto& p : PillWatch::get().all()) drawn_kinds += p.dump() + "\n";
      ADD_FAILURE() << "stage log:\n" << lines_.text() << "pill:\n" << drawn_kinds;
    }
  }

  void add_microphone(std::vector<std::int16_t> samples, std::optional<std::size_t> lost_after = std::nullopt) {
    const auto wav = home_.root() / "voice.wav";
    ASSERT_TRUE(testing::write_wav_file(wav, testing::WavAudio{48000, 1, std::move(samples)}));
    auto mic = os::scripted_microphone_from_wav(wav, "mic-1", "Desk microphone");
    ASSERT_TRUE(mic);
    mic->lost_after_packets = lost_after;
    microphones_->add(std::move(*mic));
    microphones_->set_default("mic-1");
  }

  void start() {
    DictationOptions options;
    options.mode = GestureMode::hold;
    options.bindings = {ShortcutBinding{kShortcut, 0}};
    options.read_setting = [](std::string_view) { return std::optional<nlohmann::json>(); };
    options.signed_in_account = [] { return std::optional<std::string>("user-1"); };
    auto built = assemble_dictation(
        DictationPlatform{desktop_.platform(), microphones_, os::make_real_clock(), runtime_, execution_, 77},
        std::move(options));
    ASSERT_TRUE(built) << built.error().message;
    assembly_ = std::move(*built);
    // The hook goes in on its own thread; keys pressed before that never reach it.
    ASSERT_TRUE(eventually([&] { return lines_.text().find("local-mic hotkey: key hook installed") != std::string::npos; }));
  }

  std::u16string field_text() {
    auto field = desktop_.platform().focused_field.read();
    return field ? field->text : u"";
  }
  TakeId current_take() const { return assembly_->controller_gauges().current_take.load(); }

  StageLines lines_;
  testing::TempHome home_;
  os::ScriptedDesktop desktop_;
  os::ScriptedDesktop::App app_;
  std::shared_ptr<os::ScriptedMicrophones> microphones_ = std::make_shared<os::ScriptedMicrophones>();
  std::shared_ptr<socket::FakeDictationRuntime> runtime_ = std::make_shared<socket::FakeDictationRuntime>();
  os::ScriptedExecutionState execution_;
  std::unique_ptr<DictationAssembly> assembly_;
};

TEST_F(TakeRoad, HeldShortcutTypesTheCloudsWordsIntoTheFocusedField) {
  add_microphone(testing::sine_samples(440, 3000, 48000));
  start();
  auto& keyboard = desktop_.scripted_keyboard();

  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return runtime_->line_count() == 1 && !runtime_->line(0).claims.empty(); }));
  const TakeId take = current_take();
  ASSERT_NE(take, 0u);
  std::set<std::string> names;
  for (const auto& t : base::named_threads()) names.insert(t.name);
  for (const char* name : {"zuvo-dictation-keyhook", "zuvo-dictation-keys", "zuvo-dictation-take",
                           "zuvo-dictation-devices", "zuvo-dictation-pill"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  // The shortcut's own key never reaches the application.
  const auto delivered = keyboard.delivered();
  ASSERT_FALSE(delivered.empty());
  EXPECT_TRUE(delivered.back().swallowed);

  // The microphone's 440 Hz tone reaches the line's buffer as 16 kHz samples.
  const auto audio = runtime_->line(0).audio;
  ASSERT_TRUE(audio);
  ASSERT_TRUE(eventually([&] { return audio->samples().size() >= 1600; }));
  const auto samples = audio->samples();
  EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 1000);

  runtime_->emit(0, socket::LineEvent{socket::LineEvent::Kind::message, R"({"type":"ready"})", false});
  keyboard.release(kShortcut);
  runtime_->emit(0, socket::LineEvent{socket::LineEvent::Kind::message,
                                      R"({"type":"final","text":"hello from the road"})", false});

  ASSERT_TRUE(eventually([&] { return field_text() == u"Hello from the road"; })) << "field holds the rewritten text";
  ASSERT_TRUE(eventually([&] { return drawn("inserted"); }));
  for (const auto& t : base::named_threads()) names.insert(t.name);
  EXPECT_TRUE(names.contains("zuvo-dictation-paste"));

  // The line carried the take's start and was closed once the result came.
  EXPECT_EQ(runtime_->line(0).claims.front().entry_id, "take-" + std::to_string(take));
  EXPECT_TRUE(runtime_->wait_closes(1, 5000ms));
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
}

TEST_F(TakeRoad, SilentTakeEndsWithNothingHeardAndTypesNothing) {
  microphones_->add(os::silent_scripted_microphone("mic-1", "Desk microphone", 2000));
  microphones_->set_default("mic-1");
  start();
  auto& keyboard = desktop_.scripted_keyboard();
  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return runtime_->line_count() == 1; }));
  keyboard.release(kShortcut);
  runtime_->emit(0, socket::LineEvent{socket::LineEvent::Kind::message, R"({"type":"final","text":""})", false});
  ASSERT_TRUE(eventually([&] { return drawn("notice"); }));
  EXPECT_EQ(field_text(), u"");
}

// A microphone lost once it was ready ends the take; what it heard is still sent and typed.
TEST_F(TakeRoad, MicrophoneLostMidTakeEndsTheTakeAndTypesWhatWasHeard) {
  add_microphone(testing::sine_samples(440, 3000, 48000), 20);
  start();
  auto& keyboard = desktop_.scripted_keyboard();
  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return lines_.text().find("ended by microphone_fault") != std::string::npos; }));
  ASSERT_TRUE(eventually([&] { return runtime_->line_count() == 1 && runtime_->line(0).audio; }));
  runtime_->emit(0, socket::LineEvent{socket::LineEvent::Kind::message, R"({"type":"final","text":"cut short"})", false});
  ASSERT_TRUE(eventually([&] { return field_text() == u"Cut short"; }));
  keyboard.release(kShortcut);
}

// A microphone that cannot start shows the microphone notice and types nothing.
TEST_F(TakeRoad, MicrophoneThatCannotStartShowsTheMicrophoneNotice) {
  add_microphone(testing::sine_samples(440, 3000, 48000));
  microphones_->fail(os::AudioCall::activate, static_cast<os::AudioCode>(0x80004005));
  start();
  auto& keyboard = desktop_.scripted_keyboard();
  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return drawn("notice"); }));
  keyboard.release(kShortcut);
  EXPECT_EQ(field_text(), u"");
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::assembly
