// The take's road over the real wire: the dictation shortcut on the scripted desktop, a tone
// through the scripted microphone, the take streamed by the WebSocket runtime over TLS to a
// loopback service, the service's final text passed through the dictation rules and pasted into
// the focused field, and the user's clipboard put back afterwards.

#include "hub/dictation/take/assembly/dictation_assembly.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/dictation_socket/websocket_runtime.h"
#include "desktop/dictation_socket/wire_format.h"
#include "hub/dictation/pill/pill_channel.h"
#include "hub/dictation/pill/pill_publication.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "hub/shell/shell_test_support.h"
#include "os/audio/scripted_microphones.h"
#include "os/clock/clock.h"
#include "os/desktop/scripted_desktop.h"
#include "testing/audio_samples.h"
#include "testing/fake_cloud.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::take::assembly {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace socket = desktop::dictation_socket;

constexpr std::uint16_t kShortcut = 0x78;  // F9
constexpr std::size_t kAnswerAfterBytes = 16000;  // half a second of 16 kHz 16-bit audio

// Waits for `ready`, checking every 5 ms; false after 20 s. The scripted desktop and the pill
// recorder have no change signal to wait on.
template <class F>
bool eventually(F ready) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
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
  // The kinds drawn since `from` (an index into all()).
  std::vector<std::string> kinds_since(std::size_t from) {
    std::vector<std::string> out;
    const auto values = pill_.values();
    for (std::size_t i = from; i < values.size(); ++i) out.push_back(values[i].value("kind", std::string()));
    return out;
  }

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

// The service's side of the realtime line: reads the start text, answers "ready", counts the
// audio, and once half a second has come answers as the case says.
class Service {
 public:
  enum class Answer { final_text, drop, malformed_then_final, not_utf8_then_final };

  Service(testing::FakeCloud& cloud, Answer answer, std::string final_text)
      : answer_(answer), final_(std::move(final_text)) {
    cloud.websocket(std::string(socket::kRealtimePath), [this](testing::FakeWebSocket& ws) { serve(ws); });
  }

  struct Seen {
    std::string start;
    std::string audio;
    std::optional<std::string> authorization;
    bool answered = false;
    bool peer_gone = false;
  };
  Seen seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  void serve(testing::FakeWebSocket& ws) {
    {
      std::lock_guard lock(mu_);
      seen_.authorization = ws.upgrade_request().header("Authorization");
    }
    auto start = ws.receive();
    if (!start || start->binary) return;
    {
      std::lock_guard lock(mu_);
      seen_.start = start->data;
    }
    ws.send_text(R"({"type":"ready"})");
    bool answered = false;
    while (auto message = ws.receive()) {
      if (!message->binary) {
        const auto control = json::parse(message->data, nullptr, false);
        if (control.is_object() && control.value("type", std::string()) == "ping") {
          ws.send_text(json{{"type", "pong"}, {"nonce", control.value("nonce", std::string())}}.dump());
        }
        continue;
      }
      std::size_t audio = 0;
      {
        std::lock_guard lock(mu_);
        seen_.audio += message->data;
        audio = seen_.audio.size();
      }
      if (answered || audio < kAnswerAfterBytes) continue;
      answered = true;
      {
        std::lock_guard lock(mu_);
        seen_.answered = true;
      }
      if (answer_ == Answer::drop) {
        ws.close(1011, "gone");
        return;
      }
      if (answer_ == Answer::malformed_then_final) {
        ws.send_text("{\"type\":\"final\",");  // cut short
        ws.send_text(R"({"kind":"final","text":"not this"})");  // no type
        ws.send_text(R"({"type":"transcript.final","text":"nor this"})");  // unknown type
        ws.send_binary(std::string("\x01\x02\x03", 3));
      }
      if (answer_ == Answer::not_utf8_then_final) ws.send_text("\xff\xfe");
      ws.send_text(json{{"type", "final"}, {"text", final_}}.dump());
    }
    std::lock_guard lock(mu_);
    seen_.peer_gone = true;
  }

  Answer answer_;
  std::string final_;
  std::mutex mu_;
  Seen seen_;
};

std::int16_t loudest(const std::string& pcm) {
  std::int16_t top = 0;
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
    std::int16_t sample = 0;
    std::memcpy(&sample, pcm.data() + i, 2);  // little-endian on every machine we build for
    top = std::max<std::int16_t>(top, sample);
  }
  return top;
}

class RealtimeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    pill_from_ = PillWatch::get().all().size();
    desktop_.open_app_with_field(
        4242, "C:\\Apps\\Writer.exe", "Writer",
        os::ElementSpec{.control_type = os::control_type::kEdit, .name = "Body", .text_field = true, .text = "Dear team."});
    const auto wav = home_.root() / "voice.wav";
    ASSERT_TRUE(testing::write_wav_file(wav, testing::WavAudio{48000, 1, testing::sine_samples(440, 3000, 48000)}));
    auto mic = os::scripted_microphone_from_wav(wav, "mic-1", "Desk microphone");
    ASSERT_TRUE(mic);
    microphones_->add(std::move(*mic));
    microphones_->set_default("mic-1");
  }
  void TearDown() override {
    assembly_.reset();
    if (HasFailure()) {
      std::string drawn;
      for (const auto& p : PillWatch::get().all()) drawn += p.dump() + "\n";
      ADD_FAILURE() << "stage log:\n" << lines_.text() << "pill:\n" << drawn;
    }
  }

  void start() {
    DictationOptions options;
    options.mode = GestureMode::hold;
    options.bindings = {ShortcutBinding{kShortcut, 0}};
    options.read_setting = [](std::string_view) { return std::optional<nlohmann::json>(); };
    options.signed_in_account = [] { return std::optional<std::string>("user-1"); };
    options.speech_origin = cloud_.base_url();
    options.token = std::make_shared<socket::TokenCell>();
    options.token->set(base::SecretString("tok-e2e"));
    options.dictation_rules = {{"removeFillers", true},
                               {"language", "en"},
                               {"corrections", json::array({json::array({"teh", "the"})})}};
    auto built = assemble_dictation(
        DictationPlatform{desktop_.platform(), microphones_, os::make_real_clock(), runtime_, execution_, 77},
        std::move(options));
    ASSERT_TRUE(built) << built.error().message;
    assembly_ = std::move(*built);
    ASSERT_TRUE(eventually([&] { return lines_.any_containing("local-mic hotkey: key hook installed"); }));
  }

  std::u16string field_text() {
    auto field = desktop_.platform().focused_field.read();
    return field ? field->text : u"";
  }
  bool drawn_notice(std::string_view title) {
    const auto all = PillWatch::get().all();
    return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(pill_from_, all.size())), all.end(),
                       [&](const json& p) { return p.value("kind", std::string()) == "notice" && p.value("title", std::string()) == title; });
  }

  StageLines lines_;
  testing::TempHome home_;
  testing::FakeCloud cloud_{{.tls = true}};
  os::ScriptedDesktop desktop_;
  std::shared_ptr<os::ScriptedMicrophones> microphones_ = std::make_shared<os::ScriptedMicrophones>();
  std::shared_ptr<socket::WebSocketRuntime> runtime_ =
      std::make_shared<socket::WebSocketRuntime>(socket::WebSocketRuntimeOptions{.extra_ca_pem = cloud_.certificate_pem()});
  os::ScriptedExecutionState execution_;
  std::unique_ptr<DictationAssembly> assembly_;
  std::size_t pill_from_ = 0;
};

TEST_F(RealtimeRoad, ServicesFinalTextIsRewrittenTypedAndTheClipboardIsPutBack) {
  Service service(cloud_, Service::Answer::final_text, "um, teh report is ready");
  auto& clipboard = desktop_.scripted_clipboard();
  const os::ClipboardFormat html = clipboard.register_format("HTML Format");
  const os::ClipboardBytes kept_text = os::unicode_text_bytes(u"kept words");
  const os::ClipboardBytes kept_html{'<', 'b', '>', 'k', 'e', 'p', 't', '<', '/', 'b', '>'};
  ASSERT_TRUE(clipboard.copy({{os::clipboard_format::kUnicodeText, kept_text}, {html, kept_html}}));
  start();

  auto& keyboard = desktop_.scripted_keyboard();
  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return service.seen().answered; }));
  const TakeId take = assembly_->controller_gauges().current_take.load();
  ASSERT_NE(take, 0u);
  keyboard.release(kShortcut);

  // Corrections and filler removal, then a space and a capital after the field's "Dear team.".
  ASSERT_TRUE(eventually([&] { return field_text() == u"Dear team. The report is ready"; })) << "field holds the text";
  const std::string prefix = "paste: take=g" + std::to_string(take) + " clipboard: ";
  ASSERT_TRUE(eventually([&] { return lines_.any_containing(prefix); }));
  EXPECT_TRUE(lines_.any_containing(prefix + "InField")) << "the landing watch saw the text in the field";
  ASSERT_TRUE(eventually([&] { return clipboard.peek(os::clipboard_format::kUnicodeText) == kept_text; }));
  EXPECT_EQ(clipboard.peek(html), kept_html);

  // What went over the wire: the take's start text, then the microphone's tone as 16 kHz audio.
  const auto seen = service.seen();
  EXPECT_EQ(seen.authorization, "Bearer tok-e2e");
  EXPECT_TRUE(socket::check_start_message(seen.start, "take-" + std::to_string(take), false)) << seen.start;
  EXPECT_EQ(socket::start_sample_rate(seen.start), 16000u);
  EXPECT_GE(seen.audio.size(), kAnswerAfterBytes);
  EXPECT_EQ(seen.audio.size() % 2, 0u);
  EXPECT_GT(loudest(seen.audio), 1000) << "the tone, not silence";

  ASSERT_TRUE(eventually([&] {
    const auto kinds = PillWatch::get().kinds_since(pill_from_);
    return !kinds.empty() && kinds.back() == "inserted";
  }));
  const auto kinds = PillWatch::get().kinds_since(pill_from_);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "working"), kinds.end()) << "Transcribing, then Typing";
  EXPECT_TRUE(eventually([&] { return service.seen().peer_gone; })) << "the line is closed once the text came";
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
}

// The service drops the line while the key is held: the take ends with the unfinished notice at
// once, types nothing, and the key's release later changes nothing.
TEST_F(RealtimeRoad, ServiceDroppingTheLineMidTakeEndsTheTakeWithANotice) {
  Service service(cloud_, Service::Answer::drop, "never sent");
  start();
  auto& keyboard = desktop_.scripted_keyboard();
  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return service.seen().answered; }));
  const TakeId take = assembly_->controller_gauges().current_take.load();
  ASSERT_TRUE(eventually([&] { return drawn_notice("Couldn\u2019t finish"); }));
  EXPECT_TRUE(lines_.any_containing("take=g" + std::to_string(take) + " ended before its seal (closed (1011))"));
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
  keyboard.release(kShortcut);
  EXPECT_EQ(field_text(), u"Dear team.");
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
}

// Messages the road cannot read are passed over; the final that follows is typed.
TEST_F(RealtimeRoad, MalformedServiceMessagesAreIgnored) {
  for (const std::string_view text : {"{\"type\":\"final\",", "\xff\xfe"}) {
    EXPECT_FALSE(socket::parse_server_control(text)) << "the protocol's reader refuses it too";
  }
  Service service(cloud_, Service::Answer::malformed_then_final, "all good");
  start();
  auto& keyboard = desktop_.scripted_keyboard();
  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return service.seen().answered; }));
  keyboard.release(kShortcut);
  ASSERT_TRUE(eventually([&] { return field_text() == u"Dear team. All good"; }));
  EXPECT_FALSE(drawn_notice("Couldn\u2019t finish"));
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
}

// A text frame that is not UTF-8 breaks the WebSocket protocol itself: the client fails the
// line, and the take ends as a dropped line does, even though a final follows.
TEST_F(RealtimeRoad, TextFrameThatIsNotUtf8FailsTheLineAndEndsTheTakeWithANotice) {
  Service service(cloud_, Service::Answer::not_utf8_then_final, "too late");
  start();
  auto& keyboard = desktop_.scripted_keyboard();
  keyboard.press(kShortcut);
  ASSERT_TRUE(eventually([&] { return service.seen().answered; }));
  ASSERT_TRUE(eventually([&] { return drawn_notice("Couldn\u2019t finish"); }));
  keyboard.release(kShortcut);
  EXPECT_TRUE(eventually([&] { return assembly_->unfinished_takes() == 0; }));
  EXPECT_EQ(field_text(), u"Dear team.");
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::assembly
