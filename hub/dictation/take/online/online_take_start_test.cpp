#include "hub/dictation/take/online/online_take_start.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/digest.h"
#include "desktop/dictation_socket/fake_dictation_runtime.h"
#include "desktop/dictation_socket/websocket_runtime.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"
#include "testing/fake_cloud.h"

namespace zuvo::hub::dictation::take::online {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using socket::FakeDictationRuntime;

const SignInBinding kAlice{std::pair<std::string, std::string>{"env", "alice"}, {1}, 3};

std::shared_ptr<HistorySpoolHandle> spool_handle() {
  return std::static_pointer_cast<HistorySpoolHandle>(std::shared_ptr<void>(std::make_shared<int>(1)));
}

// Admits or refuses every take; records the start events.
class ScriptedRuntime final : public TakeRuntimeMachine {
 public:
  ScriptedRuntime(std::vector<RuntimeEvent>& seen, std::optional<std::string> refusal)
      : seen_(seen), refusal_(std::move(refusal)) {}
  RuntimeStep step(const RuntimeEvent& event) override {
    seen_.push_back(event);
    return {{}, !refusal_, refusal_};
  }

 private:
  std::vector<RuntimeEvent>& seen_;
  std::optional<std::string> refusal_;
};

class OnlineTakeStartTest : public ::testing::Test {
 public:
  OnlineTakeStartTest() { token_->set(base::SecretString("tok")); }

  OnlineLineState make_lines(std::shared_ptr<socket::DictationRuntime> runtime) {
    OnlineLineSources sources;
    sources.current_binding = [] { return std::optional<SignInBinding>(kAlice); };
    sources.token = token_;
    sources.prefers_online = [] { return false; };  // no standby line: one line per test
    sources.cloud_identity_missing = [] { return false; };
    sources.speech_service_origin = [] { return std::optional<std::string>("https://speech.example"); };
    return new_online_line_state(std::move(runtime), clock_, 1, [](RealtimeLineStep) { return true; },
                                 std::move(sources));
  }

  OnlineStartServices services() {
    OnlineStartServices s;
    s.capture_admission = [this](const SignInBinding&) -> std::expected<CaptureAdmission, AdmissionError> {
      if (admission_error_) return std::unexpected(*admission_error_);
      return CaptureAdmission{entry_id_, "second", {7}};
    };
    s.nudge_token_keeper = [this] { ++nudges_; };
    s.history_spool_send_unsent = [this](const auto&, std::string_view text, std::uint8_t flag,
                                         const std::optional<std::string>& user) {
      spool_.push_back("unsent " + std::string(text) + " " + std::to_string(flag) + " " + user.value_or("-"));
    };
    s.history_spool_running = [] { return true; };
    s.history_spool_send_mode = [this](const auto&, std::string_view mode) { spool_.push_back("mode " + std::string(mode)); };
    s.new_take_runtime = [this] { return std::make_unique<ScriptedRuntime>(runtime_events_, runtime_refusal_); };
    s.screen_terms_for_take = [](TakeId id) { return id == 5 ? std::vector<std::string>{"Screenword"} : std::vector<std::string>{}; };
    s.is_ask_take = [this](TakeId id) { return id == ask_take_; };
    s.token_status_text = [] { return std::string("token r=1"); };
    return s;
  }

  OnlineStartInput input(std::string address) {
    OnlineStartInput in;
    in.take_id = 5;
    in.capture = capture_;
    in.user_id = "user-1";
    in.language_selection = "fr";
    auto words = std::make_shared<AccountWords>();
    words->words = {"Quillon", std::string(70, 'z')};
    words->cleanup_words = R"(["Quillon"])";
    in.words = words;
    in.options = {"Polished", "email", R"({"instructions":"be brief"})", true, "markdown", "fr"};
    in.binding = kAlice;
    in.origin = "https://speech.example";
    in.socket_address = std::move(address);
    return in;
  }

  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  std::shared_ptr<socket::TokenCell> token_ = std::make_shared<socket::TokenCell>();
  std::shared_ptr<socket::CaptureBuffer> capture_ = socket::new_shared_capture();
  std::shared_ptr<HistorySpoolHandle> spool_handle_ = spool_handle();
  std::string entry_id_ = "ENTRY-0123456789";
  std::optional<AdmissionError> admission_error_;
  std::optional<std::string> runtime_refusal_;
  TakeId ask_take_ = 0;
  int nudges_ = 0;
  std::vector<std::string> spool_;
  std::vector<RuntimeEvent> runtime_events_;
  platform::StageLines log_;
};

TEST_F(OnlineTakeStartTest, ClaimedLineCarriesTheStartMessageWithVocabularyAndOptions) {
  auto runtime = std::make_shared<FakeDictationRuntime>();
  auto lines = make_lines(runtime);
  auto parts = build_take_request(lines, services(), input("wss://speech.example/v1/realtime"), spool_handle_, *clock_);
  ASSERT_TRUE(parts.has_value()) << parts.error();

  ASSERT_EQ(runtime->line_count(), 1u);
  const auto line = runtime->line(0);
  ASSERT_EQ(line.claims.size(), 1u);
  const auto& request = line.claims[0];
  EXPECT_EQ(request.start_message, parts->start_message);
  EXPECT_EQ(request.start_digest, base::sha256_hex(request.start_message));
  EXPECT_EQ(request.entry_id, entry_id_);

  const json m = json::parse(request.start_message);
  EXPECT_EQ(m["takeId"], entry_id_);
  EXPECT_EQ(m["contextTerms"], json::array({"Screenword", "Quillon"})) << "a 70-character word never goes out";
  EXPECT_EQ(m["cleanupWords"], json::array({"Quillon"}));
  EXPECT_EQ(m["cleanupLevel"], "polished");
  EXPECT_EQ(m["destination"], "email");
  EXPECT_EQ(m["customStyle"]["instructions"], "be brief");
  EXPECT_EQ(m["marker"], "markdown");
  EXPECT_EQ(m["languageSelection"], "fr");
  EXPECT_EQ(m["language"], "fr");

  ASSERT_EQ(runtime_events_.size(), 1u);
  EXPECT_EQ(runtime_events_[0].identity.entry_id, entry_id_);
  EXPECT_EQ(runtime_events_[0].flags, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(spool_, (std::vector<std::string>{"unsent " + entry_id_ + " 0 user-1", "mode realtime"}));
  EXPECT_FALSE(spool_handle_) << "the record took the spool handle";
  EXPECT_TRUE(parts->history_spool);
  EXPECT_TRUE(parts->line);
  EXPECT_EQ(parts->vocabulary, (std::vector<std::string>{"Screenword", "Quillon"}));
  EXPECT_EQ(parts->identity.second_id, "second");
  EXPECT_EQ(parts->created_unix_ms, clock_->unix_ms_now());
  EXPECT_EQ(log_.details("online take"), (std::vector<std::string>{"take=g5 selected=fresh",
                                                      "take=g5 id=ENTRY-01 claimed, connecting (token r=1)"}));
}

TEST_F(OnlineTakeStartTest, AskTakeLogsForAskAndEntryIdIsNotCutInsideACharacter) {
  auto runtime = std::make_shared<FakeDictationRuntime>();
  auto lines = make_lines(runtime);
  ask_take_ = 5;
  entry_id_ = "ABCDEFG\xC3\xA9XYZ";  // the 9th byte continues the 8th's character
  ASSERT_TRUE(build_take_request(lines, services(), input("wss://speech.example/v1/realtime"), spool_handle_, *clock_));
  EXPECT_EQ(log_.details("online take").back(), "take=g5 id=" + entry_id_ + " claimed for ask zuvo, connecting (token r=1)");
}

TEST_F(OnlineTakeStartTest, HttpUploadRouteGetsNoLineButItsStartMessageAndMode) {
  auto runtime = std::make_shared<FakeDictationRuntime>();
  auto lines = make_lines(runtime);
  auto in = input("wss://speech.example/v1/realtime");
  in.http_upload = true;
  in.local_model_ready = true;
  auto parts = build_take_request(lines, services(), std::move(in), spool_handle_, *clock_);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(runtime->line_count(), 0u);
  EXPECT_FALSE(parts->line);
  EXPECT_FALSE(parts->start_message.empty());
  EXPECT_EQ(runtime_events_.at(0).flags, (std::array<std::uint8_t, 4>{1, 1, 0, 1}));
  EXPECT_EQ(spool_.back(), "mode realtime");
  EXPECT_TRUE(log_.details("online take").empty());
}

TEST_F(OnlineTakeStartTest, FailuresAnswerTheirTextAndLeaveTheSpoolHandleWithTheCaller) {
  struct Case {
    std::string name;
    std::function<void(OnlineTakeStartTest&, FakeDictationRuntime&)> script;
    std::string failure;
    int nudges;
  };
  const std::vector<Case> cases = {
      {"session changed", [](auto& t, auto&) { t.admission_error_ = AdmissionError{"session_changed", "m"}; },
       "no capture id (session_changed)", 1},
      {"storage", [](auto& t, auto&) { t.admission_error_ = AdmissionError{"storage", "m"}; }, "no capture id (storage)", 0},
      {"runtime refusal", [](auto& t, auto&) { t.runtime_refusal_ = "newer_capture"; },
       "the take runtime refused it (newer_capture)", 0},
      {"claim refused", [](auto&, auto& r) { r.answer_claims(false); }, "the connection refused the claim", 0},
      {"no thread", [](auto&, auto& r) { r.fail_thread("thread_start_failed"); },
       "no connection thread (thread_start_failed)", 0},
  };
  for (const auto& c : cases) {
    admission_error_.reset();
    runtime_refusal_.reset();
    nudges_ = 0;
    auto runtime = std::make_shared<FakeDictationRuntime>();
    auto lines = make_lines(runtime);
    c.script(*this, *runtime);
    auto handle = spool_handle();
    auto parts = build_take_request(lines, services(), input("wss://speech.example/v1/realtime"), handle, *clock_);
    ASSERT_FALSE(parts.has_value()) << c.name;
    EXPECT_EQ(parts.error(), c.failure) << c.name;
    EXPECT_EQ(nudges_, c.nudges) << c.name;
    EXPECT_TRUE(handle) << c.name;
  }
}

TEST_F(OnlineTakeStartTest, RealLineSendsTheStartMessageThenStreamsTheCapture) {
  testing::FakeCloud cloud({.tls = true});
  std::mutex mu;
  std::condition_variable cv;
  std::vector<testing::FakeWebSocketMessage> received;
  cloud.websocket("/v1/realtime", [&](testing::FakeWebSocket& ws) {
    while (auto m = ws.receive()) {
      std::lock_guard lock(mu);
      received.push_back(*m);
      cv.notify_all();
    }
  });
  auto runtime = std::make_shared<socket::WebSocketRuntime>(
      socket::WebSocketRuntimeOptions{.extra_ca_pem = cloud.certificate_pem(), .poll = std::chrono::milliseconds(50), .chunk_bytes = 3200, .clock = {}});
  auto lines = make_lines(runtime);
  const std::string audio(9000, '\x02');
  capture_->write(audio.substr(0, 5000));
  auto parts = build_take_request(lines, services(), input(cloud.ws_base_url() + "/v1/realtime"), spool_handle_, *clock_);
  ASSERT_TRUE(parts.has_value()) << parts.error();
  capture_->write(audio.substr(5000));  // the microphone goes on writing after the claim

  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, 10s, [&] {
    std::size_t bytes = 0;
    for (const auto& m : received) bytes += m.binary ? m.data.size() : 0;
    return bytes == audio.size();
  }));
  ASSERT_FALSE(received.front().binary);
  EXPECT_EQ(received.front().data, parts->start_message);
  EXPECT_EQ(json::parse(received.front().data)["contextTerms"], json::array({"Screenword", "Quillon"}));
  std::string streamed;
  for (std::size_t i = 1; i < received.size(); ++i) {
    EXPECT_TRUE(received[i].binary);
    streamed += received[i].data;
  }
  EXPECT_EQ(streamed, audio);
  lock.unlock();
  parts->line->close_within(3s);
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::online
