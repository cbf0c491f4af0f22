// Takes of the assembled road kept in History: each take is written ahead before it is typed and
// ends as a row of the real, sealed `history.json` with its delivery state; the History page
// shows it; a failed take typed again goes back to attempting and then to its new state.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "base/digest.h"
#include "base/uuid.h"
#include "desktop/dictation_socket/fake_dictation_runtime.h"
#include "hub/dictation/history/history_commands.h"
#include "hub/dictation/history/history_service.h"
#include "hub/dictation/history/history_test_support.h"
#include "hub/dictation/history/take_link.h"
#include "hub/dictation/take/assembly/dictation_assembly.h"
#include "hub/lib/routes/routes_test_support.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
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
namespace hist = dictation::history;

constexpr std::uint16_t kShortcut = 0x78;  // F9
constexpr std::string_view kWriter = "C:\\Apps\\Writer.exe";

// Waits for `ready`, checking every 5 ms; false after 20 s.
template <class F>
bool eventually(F ready) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lock(mu);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    cv.wait_for(lock, 5ms);  // nothing notifies it: the file and the scripted pieces have no change signal
  }
  return true;
}

using platform::StageLines;

// One History service per process, as in the hub, over a temp home.
class TakeHistory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The crypto library sets itself up on the main thread rather than on the History thread.
    (void)base::sha256("");
    home_ = new zuvo::testing::TempHome();
    auto context = std::make_shared<hist::HistoryContext>();
    context->signed_in_account = [] { return std::optional<std::string>("user-1"); };
    hist::start_history_service(
        hist::HistoryServiceStart{context, local_data(), hist::testing::failable_opener(), {}, {}, {}});
  }
  static std::filesystem::path local_data() { return home_->data() / "com.zuvo.test"; }
  static std::filesystem::path folder() { return hist::history_folder_of(local_data()); }

  void SetUp() override {
    app_ = desktop_.open_app_with_field(
        4242, std::string(kWriter), "Writer",
        os::ElementSpec{.control_type = os::control_type::kEdit, .name = "Body", .text_field = true});
    const auto wav = home_->root() / "voice.wav";
    const auto tone = zuvo::testing::sine_samples(440, 3000, 48000);
    ASSERT_TRUE(zuvo::testing::write_wav_file(wav, zuvo::testing::WavAudio{48000, 1, tone}));
    auto mic = os::scripted_microphone_from_wav(wav, "mic-1", "Desk microphone");
    ASSERT_TRUE(mic);
    microphones_->add(std::move(*mic));
    microphones_->set_default("mic-1");

    DictationOptions options;
    options.mode = GestureMode::hold;
    options.bindings = {ShortcutBinding{kShortcut, 0}};
    options.read_setting = [](std::string_view) { return std::optional<nlohmann::json>(); };
    options.signed_in_account = [] { return std::optional<std::string>("user-1"); };
    options.history = link_;
    auto built = assemble_dictation(
        DictationPlatform{desktop_.platform(), microphones_, os::make_real_clock(), runtime_, execution_, 77},
        std::move(options));
    ASSERT_TRUE(built) << built.error().message;
    assembly_ = std::move(*built);
    // Keys pressed before the hook is in never reach it.
    ASSERT_TRUE(eventually([&] { return lines_.has("local-mic hotkey: key hook installed"); }));
  }
  void TearDown() override { assembly_.reset(); }

  // One held take whose line answers `words`.
  void speak(std::string_view words) {
    const std::size_t line = runtime_->line_count();
    auto& keyboard = desktop_.scripted_keyboard();
    keyboard.press(kShortcut);
    ASSERT_TRUE(eventually([&] { return runtime_->line_count() == line + 1 && !runtime_->line(line).claims.empty(); }));
    const auto audio = runtime_->line(line).audio;
    ASSERT_TRUE(audio);
    ASSERT_TRUE(eventually([&] { return audio->samples().size() >= 1600; }));
    runtime_->emit(line, socket::LineEvent{socket::LineEvent::Kind::message, R"({"type":"ready"})", false});
    keyboard.release(kShortcut);
    runtime_->emit(line, socket::LineEvent{socket::LineEvent::Kind::message,
                                           json{{"type", "final"}, {"text", words}}.dump(), false});
  }

  // The row of `history.json` whose text is `text` once it is in `state`; null after 20 s.
  static json row_eventually(std::string_view text, std::string_view state) {
    json found;
    (void)eventually([&] {
      const json rows = hist::testing::file_entries(folder());
      for (const auto& row : rows.is_array() ? rows : json::array()) {
        if (!row.is_object() || row.value("text", "") != text) continue;
        found = row;
        return row.contains("delivery") && row["delivery"].value("state", "") == state;
      }
      return false;
    });
    return found;
  }

  // `dictation_history_page` as the front end sends it.
  json page(json ask) {
    auto answered = std::make_shared<std::promise<shell::CommandAnswer>>();
    shell::Responder responder("dictation_history_page",
                               [answered](shell::CommandAnswer a) { answered->set_value(std::move(a)); });
    shell::CommandCall call{"dictation_history_page", {{"ask", std::move(ask)}}, "main", std::move(responder)};
    hist::history_page_command(shell_app_, call);
    auto answer = answered->get_future().get();
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    return answer.value;
  }
  // The page row with `id`, or null.
  static json page_row(const json& view, const std::string& id) {
    for (const auto& group : view["groups"]) {
      for (const auto& row : group["rows"]) {
        if (row["id"] == id) return row;
      }
    }
    return nullptr;
  }

  static zuvo::testing::TempHome* home_;
  StageLines lines_;
  shell::App shell_app_ = make_test_app();
  std::shared_ptr<hist::TakeHistoryLink> link_ = std::make_shared<hist::TakeHistoryLink>();
  os::ScriptedDesktop desktop_;
  os::ScriptedDesktop::App app_;
  std::shared_ptr<os::ScriptedMicrophones> microphones_ = std::make_shared<os::ScriptedMicrophones>();
  std::shared_ptr<socket::FakeDictationRuntime> runtime_ = std::make_shared<socket::FakeDictationRuntime>();
  os::ScriptedExecutionState execution_;
  std::unique_ptr<DictationAssembly> assembly_;
};
zuvo::testing::TempHome* TakeHistory::home_ = nullptr;

TEST_F(TakeHistory, ATypedTakeEndsAsAHistoryRowOnTheHistoryPage) {
  speak("hello from the road");
  ASSERT_TRUE(eventually([&] {
    auto field = desktop_.platform().focused_field.read();
    return field && field->text == u"Hello from the road";
  }));

  // History keeps the words as they were typed, where they went, for the signed-in account.
  const json row = row_eventually("Hello from the road", "deliveredPosted");
  ASSERT_TRUE(row.is_object()) << "no row in history.json";
  EXPECT_EQ(row["delivery"]["state"], "deliveredPosted");
  EXPECT_EQ(row["exe"], kWriter);
  EXPECT_EQ(row["journalOwner"], "user-1");
  EXPECT_GT(row.value("seconds", 0.0), 0.0);
  const std::string id = row["id"];
  EXPECT_TRUE(base::Uuid::parse(id)) << id;
  EXPECT_EQ(link_->pending_entries(), 0u);

  const json view = page(json::object());
  const json shown = page_row(view, id);
  ASSERT_TRUE(shown.is_object()) << view.dump();
  EXPECT_EQ(shown["text"], "Hello from the road");
  EXPECT_EQ(shown["icon"], kWriter);
  EXPECT_TRUE(shown["copy"]);
  EXPECT_TRUE(shown["progress"].is_null());
  EXPECT_TRUE(shown["attention"].is_null());
}

TEST_F(TakeHistory, AFailedTakeIsKeptAsNotTypedAndItsRetryIsRecorded) {
  // Nothing has the cursor: the take cannot be typed.
  desktop_.scripted_windows().close_window(app_.window);
  speak("lost words");
  const json failed = row_eventually("lost words", "notInserted");
  ASSERT_TRUE(failed.is_object()) << "no row in history.json";
  EXPECT_EQ(failed["delivery"], (json{{"reason", "noFocusedApp"}, {"state", "notInserted"}}));
  const std::string id = failed["id"];
  json shown = page_row(page({{"filter", "attention"}}), id);
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["attention"]["chip"], "Not typed");

  // Typed again under its entry: in flight once more, then settled with its new state.
  TakeEntry again;
  again.entry_id = id;
  again.text = "lost words";
  again.account = "user-1";
  link_->write_ahead(again);
  const json attempting = row_eventually("lost words", "attempting");
  EXPECT_EQ(attempting["delivery"]["state"], "attempting");
  EXPECT_EQ(page_row(page(json::object()), id)["progress"], "Delivery in progress");

  link_->save_take_history(HistorySave{id}, DeliveryState::typed());
  const json settled = row_eventually("lost words", "deliveredPosted");
  EXPECT_EQ(settled["delivery"]["state"], "deliveredPosted");
  shown = page_row(page(json::object()), id);
  ASSERT_TRUE(shown.is_object());
  EXPECT_TRUE(shown["attention"].is_null());
  EXPECT_TRUE(page_row(page({{"filter", "attention"}}), id).is_null());
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::assembly
