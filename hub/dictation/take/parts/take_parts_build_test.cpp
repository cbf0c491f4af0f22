#include "hub/dictation/take/parts/take_parts_build.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/dictation_socket/fake_dictation_runtime.h"
#include "hub/dictation/take/online/online_side.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "hub/dictation/take/parts/marker_style.h"
#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take {
namespace {

namespace socket = desktop::dictation_socket;
using online::SignInBinding;

const SignInBinding kAlice{std::pair<std::string, std::string>{"env", "alice"}, {1}, 3};

class Admitting final : public TakeRuntimeMachine {
 public:
  RuntimeStep step(const RuntimeEvent&) override { return {{}, true, std::nullopt}; }
};

// A take-parts world where every neighbour answers as a field says.
class PartsWorld {
 public:
  PartsWorld() {
    online::OnlineLineSources sources;
    sources.current_binding = [] { return std::optional<SignInBinding>(kAlice); };
    sources.token = std::make_shared<socket::TokenCell>();
    sources.prefers_online = [] { return false; };
    sources.cloud_identity_missing = [] { return false; };
    sources.speech_service_origin = [] { return std::optional<std::string>("https://speech.example"); };
    state_.online = std::make_shared<OnlineSide>(OnlineSide{
        online::new_online_line_state(runtime_, clock_, 1, [](online::RealtimeLineStep) { return true; }, sources),
        online::OnlineCircuit(clock_, "run-1"),
        {}});
  }

  TakePartsServices services() {
    TakePartsServices s;
    s.signed_in_user_id = [this] { return user_; };
    s.is_ask_take = [this](TakeId id) { return id == ask_take_; };
    s.welcome_guide_showing = [this] { return guide_showing_; };
    s.foreground_is_this_process = [this] { return ours_in_front_; };
    s.sign_in_status_signed_in = [this] { return user_.has_value(); };
    s.foreground_app_path = [] { return std::optional<std::string>("C:\\Apps\\Writer.exe"); };
    s.app_rule_for = [this](std::string_view) { return rule_; };
    s.settings = [this] { return settings_; };
    s.dictation_language_selection = [] { return std::string("auto"); };
    s.current_account_words = [] {
      auto w = std::make_shared<AccountWords>();
      w->summary = "2 words";
      return std::shared_ptr<const AccountWords>(w);
    };
    s.resolve_take_style = [](auto, const auto&, const auto&, const auto&) {
      return TakeStyle{"email", R"({"instructions":"mine"})"};
    };
    s.local_speech_list_contains = [this](std::string_view) { return local_model_; };
    s.take_runs_on_this_pc = [this](auto) { return runs_on_this_pc_; };
    s.network_online = [this] { return network_online_; };
    s.start_take_on_this_pc = [this](TakeThreadState& state, ThisPcStart start) -> std::expected<void, std::string> {
      this_pc_starts_.push_back(start);
      if (this_pc_failure_) return std::unexpected(*this_pc_failure_);
      auto parts = std::make_shared<TakeParts>();
      parts->history_spool = start.history_spool;
      state.live_takes[start.take_id] = TakeRecord{start.take_id, parts};
      return {};
    };
    s.current_sign_in_binding = [this]() -> std::expected<SignInBinding, std::string> {
      if (binding_error_) return std::unexpected(*binding_error_);
      return kAlice;
    };
    s.cloud_identity_missing = [this] { return identity_missing_; };
    s.speech_service_origin = [this] { return origin_; };
    s.capture_buffer = [](const auto&) { return socket::new_shared_capture(); };
    s.start_live_parts = [this](LivePartsStart start) {
      live_words_.push_back(start.live_words);
      return true;
    };
    s.history_spool_send_target = [this](const auto&, std::string_view target) { targets_.emplace_back(target); };
    s.note_take_route = [this](std::string_view route) { routes_noted_.emplace_back(route); };
    s.online_start.capture_admission = [](const SignInBinding&) -> std::expected<CaptureAdmission, online::AdmissionError> {
      return CaptureAdmission{"ENTRY1", "s", {}};
    };
    s.online_start.new_take_runtime = [] { return std::make_unique<Admitting>(); };
    s.live_parts = &registry_;
    return s;
  }

  std::expected<bool, std::string> build(TakeId id) {
    return build_take_parts(state_, id, nullptr, nullptr, services(), *clock_);
  }
  TakeParts& record(TakeId id) { return *state_.live_takes.at(id).parts; }

  std::shared_ptr<socket::FakeDictationRuntime> runtime_ = std::make_shared<socket::FakeDictationRuntime>();
  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  TakeThreadState state_;
  LivePartsRegistry registry_;
  platform::StageLines log_;

  std::optional<std::string> user_ = "user-1";
  TakeId ask_take_ = 0;
  bool guide_showing_ = false, ours_in_front_ = false, local_model_ = false, runs_on_this_pc_ = false;
  bool network_online_ = true, identity_missing_ = false;
  std::optional<std::string> binding_error_, this_pc_failure_;
  std::optional<std::string> origin_ = "https://speech.example";
  TakeAppRule rule_;
  TakeSettings settings_;
  std::vector<ThisPcStart> this_pc_starts_;
  std::vector<bool> live_words_;
  std::vector<std::string> targets_, routes_noted_;
};

class TakePartsTest : public ::testing::Test, public PartsWorld {};

TEST_F(TakePartsTest, EachRefusalReasonStopsTheTakeWithNothingStored) {
  struct Case {
    std::string name;
    std::function<void(PartsWorld&)> script;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"signed out", [](auto& t) { t.user_.reset(); }, "not signed in"},
      {"welcome guide", [](auto& t) { t.guide_showing_ = true; }, "setup is not finished"},
      {"app rule off", [](auto& t) { t.rule_.dictation = false; }, "dictation is off for this app"},
      {"no executor", [](auto& t) { t.state_.online->lines.executor.reset(); }, "no executor"},
      {"binding signed out", [](auto& t) { t.binding_error_ = "not_signed_in"; }, "not signed in"},
      {"binding unreadable", [](auto& t) { t.binding_error_ = "store_locked"; }, "no identity (store_locked)"},
      {"account unresolved", [](auto& t) { t.identity_missing_ = true; }, "refused: account_unresolved"},
      {"no origin", [](auto& t) { t.origin_.reset(); }, "no speech service in this build"},
      {"plain origin", [](auto& t) { t.origin_ = "http://speech.example"; }, "the speech service is not https"},
      {"line claim", [](auto& t) { t.runtime_->answer_claims(false); }, "the connection refused the claim"},
      {"this PC start", [](auto& t) { t.runs_on_this_pc_ = true; t.this_pc_failure_ = "no local model"; }, "no local model"},
  };
  for (const auto& c : cases) {
    PartsWorld t;
    c.script(t);
    auto answer = t.build(7);
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error(), c.refusal) << c.name;
    EXPECT_TRUE(t.state_.live_takes.empty()) << c.name;
  }
}

TEST_F(TakePartsTest, WelcomeGuideLetsTheTakeOnWithOurOwnWindowInFront) {
  guide_showing_ = true;
  ours_in_front_ = true;
  ASSERT_TRUE(build(7).has_value());
  EXPECT_EQ(record(7).route, "online");
}

TEST_F(TakePartsTest, OpenCircuitFallsBackToThisPcWithALocalModelOrRefuses) {
  state_.online->circuit.note_account_epoch(kAlice.account_epoch);  // no reset at the take
  // Counted failures open the circuit.
  for (int i = 0; i < 8; ++i) {
    auto receipt = state_.online->circuit.admit();
    if (!receipt) break;
    state_.online->circuit.report(*receipt, 2);
  }
  ASSERT_FALSE(state_.online->circuit.admit().has_value()) << "the circuit should be open";

  auto refused = build(8);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "refused: the online circuit is open (earlier failures)");

  local_model_ = true;
  ASSERT_TRUE(build(9).has_value());
  EXPECT_EQ(record(9).route, "online_unavailable");
  EXPECT_EQ(this_pc_starts_.back().route, "online_unavailable");
  EXPECT_EQ(state_.recent_fallback_takes.back(), 9u);
  const auto lines = log_.details("online take");
  EXPECT_NE(std::ranges::find(lines, "take=g9 online did not start (refused: the online circuit is open (earlier "
                                     "failures)): this PC"),
            lines.end());
}

TEST_F(TakePartsTest, OnlineTakeCarriesItsOptionsAndRuleLine) {
  rule_.cleanup = "polished";
  settings_.marker_style = "markdown";
  local_model_ = true;
  ASSERT_TRUE(build(7).has_value());
  auto& r = record(7);
  EXPECT_EQ(r.route, "online");
  EXPECT_TRUE(r.line);
  EXPECT_EQ(r.app_name, "Writer.exe");
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->cleanup_level, "polished");
  EXPECT_EQ(r.options->destination, "email");
  EXPECT_EQ(r.options->list_marker, "- ");
  EXPECT_EQ(r.this_pc, ThisPcSlot::waiting) << "a local model may race the cloud";
  EXPECT_EQ(routes_noted_, (std::vector<std::string>{"onlineReady"}));
  EXPECT_TRUE(live_words_.empty());
  const auto lines = log_.details("online take");
  EXPECT_EQ(lines.front(), "take=g7 app rule for Writer.exe: dictation None, language None, cleanup Some(\"polished\"), "
                           "writing None, auto-submit None");
  EXPECT_NE(std::ranges::find(lines, "take=g7 style: kind email, level polished, tone neutral, own instructions true"),
            lines.end());
}

TEST_F(TakePartsTest, TranslatedOnlineTakeGoesByUploadWithoutALine) {
  settings_.translate_target = "FR ";
  ASSERT_TRUE(build_take_parts(state_, 7, nullptr, std::static_pointer_cast<HistorySpoolHandle>(std::shared_ptr<void>(std::make_shared<int>(1))),
                               services(), *clock_)
                  .value());
  auto& r = record(7);
  EXPECT_FALSE(r.line);
  EXPECT_EQ(runtime_->line_count(), 0u);
  ASSERT_TRUE(r.translation);
  EXPECT_EQ(r.translation->target, "fr");
  EXPECT_EQ(r.this_pc, ThisPcSlot::none);
  EXPECT_EQ(targets_, (std::vector<std::string>{"fr"}));
  EXPECT_EQ(log_.details("online take").back(), "take=g7 translate to fr");
}

TEST_F(TakePartsTest, TakeOnThisPcStartsLivePartsAndKeepsNoTranslation) {
  runs_on_this_pc_ = true;
  settings_.translate_target = "de";
  settings_.pill_live_words = "off";
  ASSERT_TRUE(build(7).has_value());
  auto& r = record(7);
  EXPECT_EQ(r.route, "this_pc");
  EXPECT_TRUE(this_pc_starts_.at(0).chosen);
  EXPECT_FALSE(r.translation);
  EXPECT_FALSE(r.unapplied_translation_target) << "only a fallback keeps the target";
  EXPECT_EQ(live_words_, (std::vector<bool>{false}));
  EXPECT_TRUE(registry_.thread_started(7));
  EXPECT_TRUE(state_.recent_fallback_takes.empty());
}

TEST_F(TakePartsTest, AskTakeHasNoOptionsStyleOrLiveParts) {
  ask_take_ = 7;
  user_.reset();  // an Ask take does not need the sign-in gate
  local_model_ = true;
  rule_.dictation = false;  // never read for an Ask take
  settings_.translate_target = "fr";
  ASSERT_TRUE(build(7).has_value());
  auto& r = record(7);
  EXPECT_EQ(r.route, "online");
  EXPECT_FALSE(r.cleanup_on);
  EXPECT_FALSE(r.options);
  EXPECT_FALSE(r.translation);
  EXPECT_FALSE(r.app_path);
  EXPECT_TRUE(routes_noted_.empty());
  for (const auto& line : log_.details("online take")) {
    EXPECT_EQ(line.find("my words"), std::string::npos);
    EXPECT_EQ(line.find("style:"), std::string::npos);
  }
}

TEST_F(TakePartsTest, SeventeenthFallbackTakeDropsTheLowestId) {
  local_model_ = true;
  network_online_ = false;
  for (TakeId id = 1; id <= 17; ++id) ASSERT_TRUE(build(id).has_value());
  EXPECT_EQ(record(17).route, "offline");
  EXPECT_EQ(state_.recent_fallback_takes.size(), 16u);
  EXPECT_EQ(std::ranges::find(state_.recent_fallback_takes, 1u), state_.recent_fallback_takes.end());
  EXPECT_EQ(registry_.size(), 16u) << "live parts of takes 16 ids back are dropped";
}

TEST(TakeOptions, ResolveFromRuleAndSettings) {
  struct Case {
    std::string name;
    TakeAppRule rule;
    TakeSettings settings;
    std::string level;
    std::optional<std::string> target;
    std::optional<std::string> marker;
  };
  const auto with = [](std::optional<std::string> level, std::optional<std::string> target, std::optional<std::string> marker) {
    TakeSettings s;
    s.cleanup_level = std::move(level);
    s.translate_target = std::move(target);
    s.marker_style = std::move(marker);
    return s;
  };
  const std::vector<Case> cases = {
      {"capital Light is not light", {}, with("Light", {}, {}), "standard", {}, "\xE2\x80\xA2 "},
      {"light has no lists", {}, with("light", {}, "markdown"), "light", {}, {}},
      {"Auto is no target", {}, with({}, " Auto ", {}), "standard", {}, "\xE2\x80\xA2 "},
      {"OFF is no target", {}, with({}, "OFF", {}), "standard", {}, "\xE2\x80\xA2 "},
      {"FR is fr", {}, with({}, "FR ", "markdown"), "standard", "fr", "- "},
      {"empty rule text falls through", TakeAppRule{{}, {}, "", {}, "", {}}, with("polished", "de", {}), "polished", "de",
       "\xE2\x80\xA2 "},
  };
  for (const auto& c : cases) {
    const auto o = resolve_take_options(false, std::nullopt, c.rule, c.settings, "auto");
    EXPECT_EQ(o.cleanup_level, c.level) << c.name;
    EXPECT_EQ(o.translation_target, c.target) << c.name;
    EXPECT_EQ(o.list_marker, c.marker) << c.name;
  }
  EXPECT_EQ(resolve_marker_style("C:\\Tools\\ Code.EXE ", "bullet"), "markdown");
  EXPECT_EQ(resolve_marker_style("C:\\Tools\\winword.exe", std::nullopt), "bullet");
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
