#include "hub/dictation/take/seal/take_seal.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "hub/dictation/take/online/online_side.h"
#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<HistorySpoolHandle> spool_handle() {
  return std::static_pointer_cast<HistorySpoolHandle>(std::shared_ptr<void>(std::make_shared<int>(1)));
}

// Answers the seal with a process effect (id 41) or with none.
class SealRuntime final : public TakeRuntimeMachine {
 public:
  explicit SealRuntime(bool process) : process_(process) {}
  RuntimeStep step(const RuntimeEvent&) override {
    if (!process_) return {{{1, 40, 1}}, true, std::nullopt};
    return {{{1, 40, 1}, {kProcessEffect, 41, 2}}, true, std::nullopt};
  }

 private:
  bool process_;
};

class TakeSealTest : public ::testing::Test {
 protected:
  TakeSealTest() {
    state_.online = std::make_shared<OnlineSide>(OnlineSide{{}, online::OnlineCircuit(clock_, "run-1"), {}});
    services_.seal_realtime_line = [](auto&, bool) { return true; };
    services_.history_spool_close = [this](const auto& h, std::uint8_t ending) {
      calls_.push_back("close " + std::to_string(ending) + (h ? "" : " no-handle"));
    };
    services_.play_take_cue = [this](TakeId, std::uint8_t cue) { calls_.push_back("cue " + std::to_string(cue)); };
    services_.publish_refusal_notice = [this](TakeId, std::string_view r) { calls_.push_back("notice " + std::string(r)); };
    services_.publish_couldnt_finish = [this](TakeId) { calls_.push_back("couldnt finish"); };
    services_.history_spool_end = [this](const auto&) { calls_.push_back("spool end"); };
    services_.is_ask_take = [this](TakeId id) { return id == ask_take_; };
    services_.finish_ask_take = [this](TakeId, AskOutcome o) { ask_outcomes_.push_back(o); };
    services_.finish_take_on_this_pc = [this](TakeId, auto, std::uint64_t effect) {
      calls_.push_back("this pc " + std::to_string(effect));
    };
    services_.feed_abandoned = [this](const auto&) { calls_.push_back("abandoned"); };
    services_.notify_take_ended = [this](TakeId, std::uint8_t e) { calls_.push_back("ended " + std::to_string(e)); };
    services_.my_words_for_request = [](const auto&, const auto& vocabulary) {
      return "words:" + std::to_string(vocabulary.size());
    };
    services_.run_translation_job = [this](TranslationJob job) {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(job));
      cv_.notify_all();
    };
    services_.handle_translation_answer = [this](TakeId, auto, std::string failure) { calls_.push_back(failure); };
    services_.finish_take_on_terminal = [this](TakeThreadState&, TakeId, auto) { calls_.push_back("terminal"); };
    services_.live_parts = &registry_;
  }

  TakeParts& add_take(TakeId id, bool process, std::size_t bytes) {
    auto parts = std::make_shared<TakeParts>();
    parts->runtime = std::make_unique<SealRuntime>(process);
    parts->identity = {"ENTRY-7", "s", {}};
    parts->capture = desktop::dictation_socket::new_shared_capture();
    parts->capture->write(std::string(bytes, '\x03'));
    parts->history_spool = spool_handle();
    state_.live_takes[id] = TakeRecord{id, parts};
    return *parts;
  }

  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  TakeThreadState state_;
  SealServices services_;
  LivePartsRegistry registry_;
  platform::StageLines log_;
  TakeId ask_take_ = 0;
  std::vector<std::string> calls_;
  std::vector<AskOutcome> ask_outcomes_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<TranslationJob> jobs_;
};

TEST_F(TakeSealTest, UnsentTakeGoesToHistoryWithItsRefusal) {
  state_.unsent_takes[7] = std::make_shared<UnsentTake>(UnsentTake{spool_handle(), "refused: the online circuit is open (earlier failures)"});
  auto stop = std::make_unique<LivePartsStop>();
  const auto token = stop->token();
  registry_.insert(7, {true, std::move(stop)});

  seal_take(state_, 7, true, services_, *clock_);
  EXPECT_TRUE(token.stop_requested()) << "the live-parts thread is stopped";
  EXPECT_TRUE(state_.unsent_takes.empty());
  EXPECT_EQ(calls_, (std::vector<std::string>{"close 4", "cue 5",
                                              "notice refused: the online circuit is open (earlier failures)"}));
  EXPECT_EQ(log_.details("online take"), (std::vector<std::string>{
                                "take=g7 sealed unsent (refused: the online circuit is open (earlier failures)): "
                                "History keeps it with Retry"}));
}

TEST_F(TakeSealTest, AskTakeOnThisPcEndsShortOrWithoutMicrophone) {
  struct Case {
    std::string name;
    bool process;
    std::size_t bytes;
    bool complete;
    std::optional<AskOutcome> outcome;
  };
  const std::vector<Case> cases = {
      {"too short", true, 3839, true, AskOutcome{"too_short", std::nullopt}},
      {"long enough", true, 3840, true, std::nullopt},
      {"incomplete", true, 9000, false, AskOutcome{"no_microphone", "The microphone stopped mid-sentence. Try again."}},
      {"no process effect", false, 9000, true, AskOutcome{"no_microphone", "The microphone stopped mid-sentence. Try again."}},
  };
  for (const auto& c : cases) {
    calls_.clear();
    ask_outcomes_.clear();
    ask_take_ = 9;
    add_take(9, c.process, c.bytes).on_this_pc = true;
    seal_take(state_, 9, c.complete, services_, *clock_);
    EXPECT_FALSE(state_.live_takes.contains(9)) << c.name;
    if (c.outcome) {
      ASSERT_EQ(ask_outcomes_.size(), 1u) << c.name;
      EXPECT_EQ(ask_outcomes_[0], *c.outcome) << c.name;
      EXPECT_TRUE(calls_.empty()) << c.name;
    } else {
      EXPECT_TRUE(ask_outcomes_.empty()) << c.name;
      EXPECT_EQ(calls_, (std::vector<std::string>{"this pc 41"})) << c.name;
    }
  }
  EXPECT_EQ(log_.details("online take").front(), "take=g9 audio sealed (complete=true): stream refused the seal, runtime "
                                    "commit-result+process");
  EXPECT_EQ(log_.details("online take").at(1), "take=g9 ask zuvo on this PC ended without words (too_short)");
}

TEST_F(TakeSealTest, TakeOnThisPcWithoutProcessEffectCouldNotFinish) {
  add_take(3, false, 9000).on_this_pc = true;
  seal_take(state_, 3, true, services_, *clock_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"couldnt finish", "spool end"}));
}

TEST_F(TakeSealTest, TranslatedTakeStartsItsJobWithTheWholeRecording) {
  auto& r = add_take(5, true, 6400);
  r.translation = TranslationRequest{"fr", "auto", "standard", {}, {}, "bullet", {}, {}};
  r.vocabulary = {"Zuvo", "Quillon"};
  r.account_id = "acct";
  auto parts = state_.live_takes.at(5).parts;

  seal_take(state_, 5, true, services_, *clock_);
  EXPECT_FALSE(state_.live_takes.contains(5));
  ASSERT_TRUE(state_.translating_takes.contains(5));
  EXPECT_EQ(state_.online->translating_records.at(5), parts);
  EXPECT_TRUE(parts->capture->taken()) << "the microphone writes no more";
  EXPECT_TRUE(parts->words_awaited_deadline) << "a seal without key-up sets the deadline";

  std::unique_lock lock(mu_);
  ASSERT_TRUE(cv_.wait_for(lock, 10s, [&] { return !jobs_.empty(); }));
  const auto& job = jobs_[0];
  EXPECT_EQ(job.label, "take=g5 translation to fr");
  EXPECT_EQ(job.request.vocabulary, (std::vector<std::string>{"Zuvo", "Quillon"}));
  EXPECT_EQ(job.request.my_words, "words:2");
  EXPECT_EQ(job.samples.size(), 3200u);
  EXPECT_EQ(job.entry_id, "ENTRY-7");
  EXPECT_EQ(job.account_id, "acct");
  EXPECT_EQ(job.job, state_.translating_takes.at(5).job);
}

TEST_F(TakeSealTest, IncompleteTranslatedTakeIsSkippedAndAFailedThreadAnswersAsAJob) {
  add_take(5, true, 6400).translation = TranslationRequest{"fr", "auto", "standard", {}, {}, "bullet", {}, {}};
  seal_take(state_, 5, false, services_, *clock_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"abandoned", "ended 4"}));
  EXPECT_TRUE(state_.translating_takes.empty());
  EXPECT_EQ(log_.details("online take").back(), "take=g5 translation skipped: incomplete or empty recording");

  calls_.clear();
  add_take(6, true, 6400).translation = TranslationRequest{"de", "auto", "standard", {}, {}, "bullet", {}, {}};
  services_.start_thread = [](std::string, std::function<void()>) -> base::Status {
    return base::fail("thread_start_failed");
  };
  seal_take(state_, 6, true, services_, *clock_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"no thread (thread_start_failed)"}));
}

TEST_F(TakeSealTest, OnlineTakeSettlesWithAParkedOutcomeOrWaits) {
  auto& r = add_take(4, true, 100);
  r.key_up_at = clock_->monotonic_now();
  const auto key_up_deadline = clock_->monotonic_now() + 3s;
  r.words_awaited_deadline = key_up_deadline;
  clock_->advance(250ms);
  seal_take(state_, 4, true, services_, *clock_);
  EXPECT_TRUE(state_.live_takes.contains(4)) << "no outcome yet: the take waits";
  EXPECT_EQ(r.words_awaited_deadline, key_up_deadline) << "the key-up's deadline is kept";
  ASSERT_EQ(r.marks.marks.size(), 1u);
  EXPECT_EQ(r.marks.marks[0], (std::pair{TakeStage::stop_sent, std::uint64_t{250}}));
  EXPECT_TRUE(calls_.empty());

  r.parked_outcome = std::static_pointer_cast<TerminalOutcome>(std::shared_ptr<void>(std::make_shared<int>(2)));
  seal_take(state_, 4, true, services_, *clock_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"terminal"}));
  EXPECT_FALSE(r.parked_outcome);
}

TEST_F(TakeSealTest, SealOfAnUnknownTakeDoesNothing) {
  seal_take(state_, 99, true, services_, *clock_);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(log_.details("online take").empty());
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
