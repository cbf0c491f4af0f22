#include "dictation-runtime/dictation_socket_control/socket_effect_executor.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dictation-runtime/dictation_socket_control/session_reports.h"
#include "dictation-runtime/dictation_socket_control/session_test_support.h"
#include "os/clock/manual_clock.h"

namespace zuvo::dictation_runtime {
namespace {

namespace ds = desktop::dictation_socket;
using testing::RecordingObserver;
using testing::result_for;
using namespace std::chrono_literals;

TakeRecord take_record(std::string uid = "capture-uid") {
  TakeRecord take;
  take.capture.take_key.uid = std::move(uid);
  take.logical_take_id = "take-1";
  take.start = R"({"type":"start","takeId":"take-1","sampleRate":16000})";
  return take;
}

SessionBinding signed_in() {
  SessionBinding b;
  b.account = SessionAccount{"production", "subject-1"};
  b.subject_digest[0] = 7;
  b.account_epoch = 3;
  return b;
}

constexpr std::string_view kOrigin = "https://127.0.0.1";

class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = start_dictation_runtime(8);
    ASSERT_TRUE(started.has_value());
    runtime.emplace(std::move(*started));
    auto opened = open_send_owner(*runtime, nullptr);
    ASSERT_TRUE(opened.has_value());
    slot = std::make_shared<ds::StandbySlot>(clock);
    CommandQueue queue = make_command_queue();
    session.emplace(SessionHandles{observer, *opened, slot, nullptr}, SessionSettings{clock, {}},
                    std::move(queue.receiver));
  }
  void run(std::vector<ControlEffect> effects, std::vector<EffectNotice> closes = {}) {
    run_socket_effects(EffectBatch{std::move(effects), std::move(closes)}, *session);
  }
  const EffectResult* reported(std::uint64_t id) {
    inputs = observer->inputs();
    return result_for(inputs, id);
  }
  template <class T>
  bool reported_as(std::uint64_t id) {
    const EffectResult* r = reported(id);
    return r != nullptr && std::holds_alternative<T>(*r);
  }
  ControlEffect claim_effect(std::uint64_t id) {
    return {effect::RequestCredential{signed_in(), std::string(kOrigin), 0}, id};
  }

  std::shared_ptr<os::ManualClock> clock = std::make_shared<os::ManualClock>();
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  std::optional<DictationRuntime> runtime;
  std::shared_ptr<ds::StandbySlot> slot;
  std::optional<RealtimeSession> session;
  std::vector<ControlEvent> inputs;
};

TEST_F(ExecutorTest, ReadPcmReadsOnlyTheCurrentTakesSpoolWithinItsEnd) {
  auto spool = ds::new_shared_capture();
  ASSERT_TRUE(spool->write(std::string(100, 'x')));
  session->current_take = take_record();
  session->take_spool = spool;
  const struct {
    const char* name;
    TakeRecord take;
    std::uint64_t offset, length;
    std::optional<std::size_t> bytes;  // none: refused
  } cases[] = {
      {"whole", take_record(), 0, 100, 100},
      {"empty at the end", take_record(), 100, 0, 0},
      {"past the end", take_record(), 90, 20, std::nullopt},
      {"overflowing end", take_record(), UINT64_MAX, 2, std::nullopt},
      {"another take", take_record("other-uid"), 0, 10, std::nullopt},
  };
  std::uint64_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run({{effect::SendAudio{c.take, c.offset, c.length}, id}});
    const EffectResult* r = reported(id);
    ASSERT_NE(r, nullptr);
    if (c.bytes) {
      const auto* read = std::get_if<result::AudioAdmitted>(r);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->offset, c.offset);
      EXPECT_EQ(read->bytes.size(), *c.bytes);
    } else {
      EXPECT_TRUE(std::holds_alternative<result::Other>(*r));
    }
    ++id;
  }
}

TEST_F(ExecutorTest, EffectsWithoutALineAreAnsweredAtOnceInOrder) {
  effect::OpenSocket bad_header{"wss://127.0.0.1:1/v1/realtime", base::SecretString("Bearer t"), "beta\nX: y"};
  effect::OpenSocket plain{"ws://127.0.0.1:1/v1/realtime", base::SecretString("Bearer t"), std::nullopt};
  run({{effect::SendPing{R"({"type":"ping","nonce":"n"})"}, 1},
       {effect::SendCredential{}, 2},
       {effect::ResolveSession{signed_in(), std::string(kOrigin), true}, 3},
       {bad_header, 4},
       {plain, 5},
       {effect::AttachTake{take_record(), std::string(kOrigin)}, 6},
       {effect::DeliverMessage{take_record(), "take-1", "", "{}", 1, false, false}, 7}},
      {{1, 99}});
  EXPECT_TRUE(reported_as<result::Other>(1)) << "a text without a line fails";
  EXPECT_TRUE(reported_as<result::Other>(2)) << "credential sends are not served";
  ASSERT_TRUE(reported_as<result::SessionAnswer>(3));
  EXPECT_EQ(std::get<result::SessionAnswer>(*reported(3)).binding, signed_in());
  for (std::uint64_t id : {4, 5}) {
    ASSERT_TRUE(reported_as<result::TransportFailure>(id)) << id;
    const auto& report = std::get<result::TransportFailure>(*reported(id)).report;
    EXPECT_FALSE(report.close_code_present);
    EXPECT_FALSE(report.status_present);
  }
  ASSERT_TRUE(reported_as<result::Done>(6));
  EXPECT_FALSE(std::get<result::Done>(*reported(6)).ok) << "no take host writes no file";
  EXPECT_TRUE(reported_as<result::Done>(7));
  // One answer per effect, in effect order.
  ASSERT_EQ(inputs.size(), 7u);
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(std::get<event::EffectResult>(inputs[i]).id, i + 1);
  EXPECT_FALSE(session->line.has_value());
}

TEST_F(ExecutorTest, ANewClaimCancelsTheParkedOneAndAStaleClaimSettlesWithTheSlotsRefusal) {
  run({claim_effect(1)});
  EXPECT_TRUE(observer->inputs().empty()) << "parked, nothing reported yet";
  EXPECT_TRUE(session->standby_wanted->load());
  EXPECT_TRUE(slot->wanted());
  run({claim_effect(2)});
  EXPECT_TRUE(reported_as<result::Other>(1));
  ASSERT_TRUE(session->pending_claim);
  EXPECT_EQ(session->pending_claim->connection_id, 2u);

  settle_pending_claim(*session, false);
  EXPECT_EQ(reported(2), nullptr) << "stays parked before its deadline";
  clock->advance(5s);
  settle_pending_claim(*session, false);
  EXPECT_TRUE(reported_as<result::Other>(2));
  EXPECT_FALSE(session->pending_claim);
  EXPECT_FALSE(session->standby_wanted->load());
}

TEST_F(ExecutorTest, AClaimIsSettledOnceTheSlotHoldsAMatchingLine) {
  run({claim_effect(1)});
  ASSERT_TRUE(ds::store_standby(*slot, standby_key_of(signed_in()), kOrigin, base::SecretString("tok"), 60s));
  settle_pending_claim(*session, false);
  ASSERT_TRUE(reported_as<result::Credential>(1));
  const auto& credential = std::get<result::Credential>(*reported(1));
  EXPECT_EQ(credential.token.view(), "tok");
  EXPECT_EQ(credential.binding, signed_in());
  EXPECT_EQ(credential.lifetime_seconds, 60u);
  EXPECT_EQ(session->claimed_generation, 1u);

  // A close request for a parked claim cancels it; one of another kind does nothing.
  run({claim_effect(2)});
  EXPECT_TRUE(reported_as<result::Credential>(2)) << "no line open: claimed at once";
  session->pending_claim = PendingClaim{std::string(kOrigin), standby_key_of(signed_in()), 0, clock->monotonic_now() + 5s, 3};
  run({}, {{1, 3}});
  EXPECT_TRUE(session->pending_claim);
  run({}, {{0, 3}});
  EXPECT_FALSE(session->pending_claim);
  EXPECT_TRUE(reported_as<result::Other>(3));
}

TEST_F(ExecutorTest, SpoolGrowthIsReportedOncePerGrowthAndAgainForANewTake) {
  auto spool = ds::new_shared_capture();
  report_spool_growth(*session);
  EXPECT_TRUE(observer->inputs().empty()) << "no take";
  session->current_take = take_record();
  session->take_spool = spool;
  ASSERT_TRUE(spool->write(std::string(3200, 'a')));
  report_spool_growth(*session);
  report_spool_growth(*session);
  session->reported_spool_length = 0;  // as a new take sets it
  report_spool_growth(*session);
  const auto all = observer->inputs();
  ASSERT_EQ(all.size(), 2u);
  for (const auto& input : all) EXPECT_EQ(std::get<event::SpoolProgress>(input).spooled_bytes, 3200u);
}

TEST_F(ExecutorTest, LineEndsAreReportedOnlyForAnOpenLineAndMessagesWithoutALineAreDropped) {
  report_line_ended(*session, 4001);
  close_line(*session, true);
  relay_received_message(*session, "{}");
  EXPECT_TRUE(observer->inputs().empty());
  EXPECT_EQ(session->received_messages, 0u);
}

TEST(SessionReports, EndedReportsKeepOnlyCodesAndStatusesInRange) {
  EXPECT_EQ(line_ended_report(4001, false).close_code, 4001);
  EXPECT_TRUE(line_ended_report(4001, false).close_code_present);
  EXPECT_FALSE(line_ended_report(999, false).close_code_present);
  EXPECT_FALSE(line_ended_report(5000, false).close_code_present);
  EXPECT_TRUE(line_ended_report(1000, true).cancelled);
  EXPECT_EQ(classify_transport_failure(upgrade_refused_report(401)).name, "authorization_refused");
  EXPECT_EQ(classify_transport_failure(upgrade_refused_report(302)).name, "redirect_refused");
  EXPECT_FALSE(upgrade_refused_report(600).status_present);
  EXPECT_EQ(classify_transport_failure(open_failure_report(2)).name, "tls");
}

TEST(SessionReports, ReleasingTheLatchSetsItsSecondFlagAndWakesWaiters) {
  SessionLatch latch;
  std::thread waiter([&] {
    std::unique_lock lock(latch.mutex);
    latch.condition.wait(lock, [&] { return latch.released; });
  });
  release_latch(latch);
  waiter.join();
  EXPECT_TRUE(latch.released);
  EXPECT_FALSE(latch.first);
}

}  // namespace
}  // namespace zuvo::dictation_runtime
