#include "dictation-runtime/dictation_socket_control/socket_control.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuvo::dictation_runtime {
namespace {

constexpr ControlNow kNow{100.0, 1.7e9, 100'000'000'000};
constexpr std::string_view kTakeId = "take-1";

TakeRecord take_record() {
  TakeRecord take;
  take.capture.take_key.uid = "capture-uid";
  take.logical_take_id = std::string(kTakeId);
  take.start = R"({"type":"start","takeId":"take-1","sampleRate":16000})";
  return take;
}

EffectData data_for(EffectKind kind) {
  switch (kind) {
    case EffectKind::ResolveSession: return effect::ResolveSession{};
    case EffectKind::RequestCredential: return effect::RequestCredential{};
    case EffectKind::OpenSocket: return effect::OpenSocket{"wss://127.0.0.1/v1/realtime", base::SecretString("Bearer t"), {}};
    case EffectKind::SendPing: return effect::SendPing{R"({"type":"ping","nonce":"n1"})"};
    case EffectKind::SendCredential: return effect::SendCredential{};
    case EffectKind::AttachTake: return effect::AttachTake{take_record(), "https://127.0.0.1"};
    case EffectKind::RecordAdmission: return effect::RecordAdmission{take_record(), std::string(kTakeId), "", "tkt1.a", "rcp1.b", {}};
    case EffectKind::SendAudio: return effect::SendAudio{take_record(), 0, 4};
    case EffectKind::DeliverMessage: return effect::DeliverMessage{take_record(), std::string(kTakeId), "", "{}", 7, false, false};
  }
  return effect::SendPing{};
}

EffectDescriptor descriptor_for(EffectKind kind, std::uint64_t sequence = 7) {
  EffectDescriptor d;
  d.kind = kind;
  if (kind == EffectKind::RecordAdmission) {
    d.ticket = "tkt1.a";
    d.receipt = "rcp1.b";
  }
  if (kind == EffectKind::SendAudio) d.length = 4;
  if (kind == EffectKind::DeliverMessage) d.sequence = sequence;
  return d;
}

TransportFailureReport dns_failure() {
  TransportFailureReport r;
  r.kind = kIoFailureKind;
  r.io_class = 1;
  return r;
}

class SocketControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = start_dictation_runtime(64);
    ASSERT_TRUE(started.has_value());
    runtime.emplace(std::move(*started));
    control = fresh(false);
  }
  // A control whose send owner has its take bound and started, as after a send attach.
  std::unique_ptr<ControlRecord> fresh(bool standby) {
    auto opened = open_send_owner(*runtime, nullptr);
    EXPECT_TRUE(opened.has_value());
    owner = *opened;
    EXPECT_TRUE(bind_take(*owner, take_record().capture, std::string(kTakeId)));
    EXPECT_TRUE(admit_start(*owner, take_record().start));
    wake = std::make_shared<DriverWake>();
    return std::make_unique<ControlRecord>(owner, wake, standby);
  }
  std::uint64_t push(EffectKind kind, std::uint64_t sequence = 7) {
    auto [accepted, id] = push_effect(*control, descriptor_for(kind, sequence), data_for(kind));
    EXPECT_TRUE(accepted);
    return id;
  }
  void deliver(ControlEvent event) { dispatch_event(*control, std::move(event), kNow); }

  std::optional<DictationRuntime> runtime;
  std::shared_ptr<SendOwner> owner;
  std::shared_ptr<DriverWake> wake;
  std::unique_ptr<ControlRecord> control;
};

TEST_F(SocketControlTest, PushIsRefusedOnceClosedShutDownOrFinished) {
  enum class State { open, closed, shut_down, finished };
  const struct {
    const char* name;
    State state;
    EffectKind kind;
    bool accepted;
  } cases[] = {
      {"open socket", State::open, EffectKind::OpenSocket, true},
      {"closed socket", State::closed, EffectKind::OpenSocket, false},
      {"closed delivery", State::closed, EffectKind::DeliverMessage, false},
      {"shut down delivery", State::shut_down, EffectKind::DeliverMessage, false},
      {"finished ping", State::finished, EffectKind::SendPing, false},
      {"finished admission", State::finished, EffectKind::RecordAdmission, false},
      {"finished delivery", State::finished, EffectKind::DeliverMessage, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    control = fresh(false);
    if (c.state == State::closed) close_control(*control, "cancelled");
    if (c.state == State::shut_down) control->shut_down = true;
    if (c.state == State::finished) finish_control(*control, "take_terminal", kNow);
    const auto before = wake->read_generation();
    const auto [accepted, id] = push_effect(*control, descriptor_for(c.kind), data_for(c.kind));
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(id, c.accepted ? 1u : 0u);
    const auto out = build_outcome(*control);
    EXPECT_EQ(out.effects.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(out.outstanding_effects, c.accepted ? 1u : 0u);
    EXPECT_EQ(wake->read_generation(), before + (c.accepted ? 1 : 0));
  }
}

TEST_F(SocketControlTest, TheThirtyThirdEffectClosesWithEffectCapacity) {
  for (std::uint64_t i = 1; i <= kMaxOutstandingEffects; ++i) EXPECT_EQ(push(EffectKind::SendPing), i);
  EXPECT_FALSE(control->closed);
  const auto [accepted, id] = push_effect(*control, descriptor_for(EffectKind::SendPing), data_for(EffectKind::SendPing));
  EXPECT_FALSE(accepted);
  const auto out = build_outcome(*control);
  EXPECT_TRUE(out.closed);
  EXPECT_EQ(out.reason, "effect_capacity");
  EXPECT_EQ(out.effects.size(), kMaxOutstandingEffects);
  ASSERT_EQ(out.notices.size(), kMaxOutstandingEffects);
  EXPECT_EQ(out.notices.front(), (EffectNotice{0, 1}));
  EXPECT_EQ(out.notices.back(), (EffectNotice{0, 32}));
  EXPECT_TRUE(send_owner_status(*owner).attach_closed);
}

// One effect of `kind`, the control brought into `before`, then the results in order.
enum class Before { open, closed, finished, owner_refuses };
struct Input {
  std::optional<EffectResult> result;  // none: abandoned
  bool final = true;
};
struct ResultCase {
  const char* name;
  EffectKind kind;
  Before before;
  std::vector<Input> inputs;
  std::optional<std::string_view> reason;
  bool closed;
  bool finished;
  bool connected;
  std::size_t outstanding;
  std::vector<EffectNotice> notices;
  bool attach_confirmed = false;
  bool acknowledged = false;
  std::uint64_t admitted_bytes = 0;
};

TEST_F(SocketControlTest, EffectResultsMoveTheControl) {
  using namespace result;
  const auto done = [](bool ok) { return EffectResult(Done{ok}); };
  const auto audio = [](std::uint64_t offset, std::uint64_t length, std::string bytes) {
    return EffectResult(AudioAdmitted{offset, length, std::move(bytes)});
  };
  const std::vector<ResultCase> cases = {
      {"socket connected, not final", EffectKind::OpenSocket, Before::open, {{Connected{}, false}},
       std::nullopt, false, false, true, 1, {}},
      {"socket connected then ended", EffectKind::OpenSocket, Before::open,
       {{Connected{}, false}, {Connected{}, true}}, "transport_ended", false, true, false, 0, {}},
      {"socket failed", EffectKind::OpenSocket, Before::open, {{TransportFailure{dns_failure()}}}, "transport_ended",
       false, true, false, 0, {}},
      {"socket abandoned", EffectKind::OpenSocket, Before::open, {{std::nullopt}}, "transport_ended", false, true,
       false, 0, {}},
      {"ping sent", EffectKind::SendPing, Before::open, {{Sent{}}}, std::nullopt, false, false, false, 0, {}},
      {"ping answered otherwise", EffectKind::SendPing, Before::open, {{done(true)}}, "effect_refused", true, false,
       false, 0, {}},
      {"ping abandoned", EffectKind::SendPing, Before::open, {{std::nullopt}}, "effect_refused", true, false, false,
       0, {}},
      {"ping not final stays", EffectKind::SendPing, Before::open, {{Sent{}, false}}, std::nullopt, false, false,
       false, 1, {}},
      {"attach done", EffectKind::AttachTake, Before::open, {{done(true)}}, std::nullopt, false, false, false, 0, {},
       true},
      {"attach failed", EffectKind::AttachTake, Before::open, {{done(false)}}, "effect_refused", true, false, false,
       0, {}},
      {"the first result stands", EffectKind::AttachTake, Before::open, {{done(false), false}, {done(true)}},
       "effect_refused", true, false, false, 0, {}},
      {"admission recorded", EffectKind::RecordAdmission, Before::open, {{done(true)}}, std::nullopt, false, false,
       false, 0, {}, false, true},
      {"admission answered otherwise", EffectKind::RecordAdmission, Before::open, {{Sent{}}}, "effect_refused", true,
       false, false, 0, {}},
      {"audio admitted", EffectKind::SendAudio, Before::open, {{audio(0, 4, "abcd")}}, std::nullopt, false, false,
       false, 0, {}, false, false, 4},
      {"audio of another range", EffectKind::SendAudio, Before::open, {{audio(4, 4, "abcd")}}, "effect_refused", true,
       false, false, 0, {}},
      {"audio bytes short of the range", EffectKind::SendAudio, Before::open, {{audio(0, 4, "abc")}},
       "effect_refused", true, false, false, 0, {}},
      {"audio answered otherwise", EffectKind::SendAudio, Before::open, {{Sent{}}}, "effect_refused", true, false,
       false, 0, {}},
      {"audio refused by the send owner", EffectKind::SendAudio, Before::owner_refuses, {{audio(0, 4, "abcd")}},
       "pcm_admission_refused", true, false, false, 0, {}},
      {"delivery acknowledged", EffectKind::DeliverMessage, Before::open, {{Other{}}}, std::nullopt, false, false,
       false, 0, {{1, 7}}},
      {"delivery after close still acknowledged", EffectKind::DeliverMessage, Before::closed, {{done(true)}},
       "cancelled", true, false, false, 0, {{1, 7}}},
      {"audio after close ignored", EffectKind::SendAudio, Before::closed, {{audio(0, 4, "abcd")}}, "cancelled", true,
       false, false, 0, {}},
      {"admission after close ignored", EffectKind::RecordAdmission, Before::closed, {{done(true)}}, "cancelled",
       true, false, false, 0, {}},
      {"attach after close ignored", EffectKind::AttachTake, Before::closed, {{done(true)}}, "cancelled", true, false,
       false, 0, {}},
      {"admission after finish still recorded", EffectKind::RecordAdmission, Before::finished, {{done(true)}},
       "take_terminal", false, true, false, 0, {}, false, true},
      {"ping after finish ignored", EffectKind::SendPing, Before::finished, {{done(false)}}, "take_terminal", false,
       true, false, 0, {}},
      {"delivery after finish acknowledged", EffectKind::DeliverMessage, Before::finished, {{Other{}}},
       "take_terminal", false, true, false, 0, {{1, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    control = fresh(false);
    const std::uint64_t id = push(c.kind);
    if (c.before == Before::closed) close_control(*control, "cancelled");
    if (c.before == Before::finished) finish_control(*control, "take_terminal", kNow);
    if (c.before == Before::owner_refuses) close_admission(*owner);
    build_outcome(*control);  // what the preparation produced is not under test
    for (const auto& input : c.inputs) {
      if (input.result) deliver(event::EffectResult{id, *input.result, input.final});
      else deliver(event::EffectAbandoned{id});
    }
    const auto out = build_outcome(*control);
    EXPECT_EQ(out.reason, c.reason);
    EXPECT_EQ(out.closed, c.closed);
    EXPECT_EQ(out.finished, c.finished);
    EXPECT_EQ(out.connected, c.connected);
    EXPECT_EQ(out.outstanding_effects, c.outstanding);
    // Closing on a refused result cancels the effect only if it was still outstanding.
    std::vector<EffectNotice> notices = c.notices;
    if (c.closed && c.before != Before::closed && c.outstanding > 0) notices.insert(notices.begin(), {0, id});
    EXPECT_EQ(out.notices, notices);
    EXPECT_EQ(control->attach_confirmed, c.attach_confirmed);
    EXPECT_EQ(out.acknowledged_ticket_present, c.acknowledged);
    EXPECT_EQ(out.acknowledged_receipt_present, c.acknowledged);
    EXPECT_EQ(control->admitted_bytes, c.admitted_bytes);
    EXPECT_EQ(send_owner_status(*owner).queued_audio_bytes, c.admitted_bytes);
    EXPECT_EQ(send_owner_status(*owner).connected, c.kind == EffectKind::OpenSocket && c.before == Before::open &&
                                                       std::holds_alternative<result::Connected>(
                                                           c.inputs.front().result.value_or(result::Other{})));
  }
}

TEST_F(SocketControlTest, UnknownEffectIdsAreIgnored) {
  const auto id = push(EffectKind::SendPing);
  build_outcome(*control);
  deliver(event::EffectResult{id + 100, result::Done{false}, true});
  deliver(event::EffectAbandoned{id + 101});
  const auto out = build_outcome(*control);
  EXPECT_EQ(out.reason, std::nullopt);
  EXPECT_EQ(out.outstanding_effects, 1u);
  EXPECT_TRUE(out.notices.empty());
}

TEST_F(SocketControlTest, CloseAfterFinishCancelsEachEffectOnce) {
  const auto socket = push(EffectKind::OpenSocket);
  const auto ping = push(EffectKind::SendPing);
  const auto attach = push(EffectKind::AttachTake);
  const auto delivery = push(EffectKind::DeliverMessage, 5);
  finish_control(*control, "take_terminal", kNow);
  auto out = build_outcome(*control);
  EXPECT_EQ(out.notices, (std::vector<EffectNotice>{{0, socket}, {0, ping}}));
  EXPECT_EQ(out.reason, "take_terminal");
  close_control(*control, "effect_refused");
  out = build_outcome(*control);
  EXPECT_EQ(out.notices, (std::vector<EffectNotice>{{0, attach}, {0, delivery}}));
  EXPECT_EQ(out.reason, "take_terminal");  // the first reason is the one reported
  EXPECT_TRUE(out.closed);
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(out.outstanding_effects, 4u);  // until the driver reports them
}

TEST_F(SocketControlTest, FinishStopsTheUpkeepOnceAndClosesTheSendOwner) {
  finish_control(*control, "receipt_received", kNow);
  finish_control(*control, "stop_ceiling", ControlNow{200.0, 0, 0});
  EXPECT_EQ(control->upkeep.phase, UpkeepPhase::stopped);
  EXPECT_EQ(control->upkeep.stopped_at, 100.0);
  EXPECT_EQ(upkeep_wake(control->upkeep), std::nullopt);
  EXPECT_EQ(control->reason, "receipt_received");
  const auto status = send_owner_status(*owner);
  EXPECT_TRUE(status.admission_closed);
  EXPECT_TRUE(status.attach_closed);
}

TEST_F(SocketControlTest, CancelClosesTheControl) {
  push(EffectKind::OpenSocket);
  deliver(event::Cancel{});
  auto out = build_outcome(*control);
  EXPECT_TRUE(out.closed);
  EXPECT_EQ(out.reason, "cancelled");
  EXPECT_EQ(out.notices, (std::vector<EffectNotice>{{0, 1}}));
  EXPECT_FALSE(push_effect(*control, descriptor_for(EffectKind::SendPing), data_for(EffectKind::SendPing)).first);
}

TEST_F(SocketControlTest, StandbyConnectionPingsAtOnce) {
  control = fresh(true);
  const auto id = push(EffectKind::OpenSocket);
  deliver(event::EffectResult{id, result::Connected{}, false});
  EXPECT_TRUE(control->connected);
  EXPECT_EQ(control->next_ping, kNow.monotonic);
  EXPECT_FALSE(control->interactive);
}

TEST_F(SocketControlTest, OnlyTheFirstRecordableTransportFailureIsKept) {
  const auto first = push(EffectKind::OpenSocket);
  const auto second = push(EffectKind::OpenSocket);
  const auto third = push(EffectKind::OpenSocket);
  TransportFailureReport implausible;
  implausible.kind = 1;
  implausible.status_present = true;
  implausible.status = 42;
  TransportFailureReport refused;
  refused.kind = 1;
  refused.status_present = true;
  refused.status = 401;
  deliver(event::EffectResult{first, result::TransportFailure{implausible}, true});
  deliver(event::EffectResult{second, result::TransportFailure{refused}, true});
  deliver(event::EffectResult{third, result::TransportFailure{dns_failure()}, true});
  const auto out = build_outcome(*control);
  EXPECT_EQ(out.transport_failure.failure_class, "authorization_refused");
  EXPECT_EQ(out.transport_failure.kind, 1u);
  EXPECT_EQ(out.transport_failure.status_word, 401);
  EXPECT_FALSE(out.transport_failure.cancelled);
  EXPECT_EQ(out.reason, "transport_ended");
}

TEST_F(SocketControlTest, NoTransportFailureReadsAsNone) {
  const auto out = build_outcome(*control);
  EXPECT_EQ(out.transport_failure.failure_class, std::nullopt);
  EXPECT_EQ(out.transport_failure.kind, UINT32_MAX);
}

TEST_F(SocketControlTest, OneShotAnswersAppearInOneOutcome) {
  control->changed_answer = 1;
  control->stop_answer = 5;
  control->connect_answer = 9;
  auto out = build_outcome(*control);
  EXPECT_EQ(out.changed_answer, 1);
  EXPECT_EQ(out.stop_answer, 5u);
  EXPECT_EQ(out.connect_answer, 9u);
  out = build_outcome(*control);
  EXPECT_EQ(out.changed_answer, 2);
  EXPECT_EQ(out.stop_answer, std::nullopt);
  EXPECT_EQ(out.connect_answer, std::nullopt);
  // Every event starts by clearing them.
  control->changed_answer = 0;
  control->stop_answer = 5;
  control->connect_answer = 9;
  deliver(event::Tick{});
  out = build_outcome(*control);
  EXPECT_EQ(out.changed_answer, 2);
  EXPECT_EQ(out.stop_answer, std::nullopt);
  EXPECT_EQ(out.connect_answer, std::nullopt);
}

TEST_F(SocketControlTest, TakeFlagsReadFalseWithoutATake) {
  control->attach_confirmed = true;
  control->stop_admitted = true;
  control->stop_ceiling_armed = true;
  control->admitted_bytes = 10;
  control->spooled_bytes = 20;
  auto out = build_outcome(*control);
  EXPECT_FALSE(out.take_attached);
  EXPECT_FALSE(out.attach_confirmed);
  EXPECT_FALSE(out.stop_admitted);
  EXPECT_FALSE(out.stop_ceiling_armed);
  EXPECT_EQ(out.admitted_bytes, 0u);
  EXPECT_EQ(out.spooled_bytes, 0u);
  control->attached = AttachedTake{take_record()};
  out = build_outcome(*control);
  EXPECT_TRUE(out.take_attached && out.attach_confirmed && out.stop_admitted && out.stop_ceiling_armed);
  EXPECT_EQ(out.admitted_bytes, 10u);
  EXPECT_EQ(out.spooled_bytes, 20u);
}

TEST_F(SocketControlTest, TheDriverIsWokenForEveryChangeItMustSee) {
  std::atomic<int> woken{0};
  wake->waker = [&] { ++woken; };
  const auto id = push(EffectKind::SendPing);
  EXPECT_EQ(build_outcome(*control).driver_wake_generation, 1u);
  deliver(event::EffectResult{id, result::Sent{}, false});  // nothing removed
  EXPECT_EQ(build_outcome(*control).driver_wake_generation, 1u);
  deliver(event::EffectResult{id, result::Sent{}, true});
  EXPECT_EQ(build_outcome(*control).driver_wake_generation, 2u);
  close_control(*control, "cancelled");
  EXPECT_EQ(build_outcome(*control).driver_wake_generation, 3u);
  EXPECT_EQ(woken.load(), 3);
}

TEST_F(SocketControlTest, EffectsLeaveInQueueOrderWithTheirData) {
  push(EffectKind::OpenSocket);
  push(EffectKind::SendAudio);
  const auto out = build_outcome(*control);
  ASSERT_EQ(out.effects.size(), 2u);
  EXPECT_EQ(out.effects[0].id, 1u);
  EXPECT_EQ(effect_kind(out.effects[0].data), EffectKind::OpenSocket);
  EXPECT_EQ(std::get<effect::OpenSocket>(out.effects[0].data).authorization.view(), "Bearer t");
  EXPECT_EQ(out.effects[1].id, 2u);
  EXPECT_EQ(std::get<effect::SendAudio>(out.effects[1].data).length, 4u);
  EXPECT_TRUE(build_outcome(*control).effects.empty());
}

}  // namespace
}  // namespace zuvo::dictation_runtime
