#include "dictation-runtime/dictation_socket_send/send_owner.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "dictation-runtime/dictation_socket_send/send_owner_state.h"
#include "dictation-runtime/dictation_socket_send/wake_signal.h"

namespace zuvo::dictation_runtime {
namespace {

using namespace std::chrono_literals;

using Retired = std::expected<bool, RuntimeError>;

constexpr auto kBound = 20s;  // only bounds a hang
constexpr std::string_view kTakeId = "take-1";

CaptureIdentityEnvelopeV1 envelope(std::string uid = "capture-uid") {
  CaptureIdentityEnvelopeV1 e;
  e.take_key.uid = std::move(uid);
  e.take_key.account_epoch = "tse1:epoch";
  e.take_key.capture_generation = 1;
  return e;
}

std::string start_text(std::string_view take_id = kTakeId) {
  return std::string(R"({"type":"start","takeId":")") + std::string(take_id) + R"(","sampleRate":16000})";
}

// The identity check stands in for the account rules: one uid is refused.
base::Status test_check(const CaptureIdentityEnvelopeV1& e) {
  if (e.take_key.uid == "refused-uid") return base::fail("uid_mismatch");
  return base::ok();
}

class SendOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Room for the owners of a whole table: a dropped owner's task ends a moment later.
    auto started = start_dictation_runtime(64);
    ASSERT_TRUE(started.has_value());
    runtime.emplace(std::move(*started));
    auto opened = open_send_owner(*runtime, test_check);
    ASSERT_TRUE(opened.has_value());
    owner = std::move(*opened);
  }
  void bind_and_start() {
    ASSERT_TRUE(bind_take(*owner, envelope(), std::string(kTakeId)));
    ASSERT_TRUE(admit_start(*owner, start_text()));
  }
  std::vector<detail::OutboundFrame> queued() {
    std::lock_guard lock(owner->shared().mutex);
    auto& q = owner->shared().state.frame_queue;
    return {q.begin(), q.end()};
  }
  std::optional<DictationRuntime> runtime;
  std::shared_ptr<SendOwner> owner;
};

// The owner's own task takes the mutex for a moment once the owner drains, and retiring answers
// false whenever the mutex is busy; a caller tries again.
Retired retire_eventually(SendOwner& owner) {
  const auto until = std::chrono::steady_clock::now() + kBound;
  Retired answer = retire_when_drained(owner, kBound);
  while (answer == Retired(false) && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    answer = retire_when_drained(owner, kBound);
  }
  return answer;
}

// Take-side steps of one scenario and the answer each must give.
enum class Step { bind, start, audio, stop, close_admission, close_owner, connect, finish_unconnected };
struct Call {
  Step step;
  bool answer;
  std::size_t audio_bytes = 0;
};
struct Scenario {
  const char* name;
  std::vector<Call> calls;
  std::size_t queued_frames;
  std::uint64_t queued_audio;
  std::uint64_t dropped_audio;
  bool admission_closed;
};

bool run(SendOwner& owner, const Call& call) {
  switch (call.step) {
    case Step::bind: return bind_take(owner, envelope(), std::string(kTakeId));
    case Step::start: return admit_start(owner, start_text());
    case Step::audio: return admit_audio(owner, std::string(call.audio_bytes, 'a'));
    case Step::stop: return admit_stop(owner);
    case Step::close_admission: return close_admission(owner);
    case Step::close_owner: close_owner(owner); return true;
    case Step::connect: return mark_connected(owner);
    case Step::finish_unconnected: return finish_unconnected(owner);
  }
  return false;
}

TEST_F(SendOwnerTest, AdmissionFollowsStartAudioStopWithinItsLimits) {
  const std::vector<Scenario> scenarios = {
      {"order start audio stop", {{Step::bind, true}, {Step::start, true}, {Step::audio, true, 100}, {Step::stop, true}},
       3, 100, 0, false},
      {"start before bind", {{Step::start, false}, {Step::bind, true}}, 0, 0, 0, false},
      {"audio before start keeps admission open",
       {{Step::bind, true}, {Step::audio, false, 10}, {Step::start, true}, {Step::audio, true, 10}}, 2, 10, 0, false},
      {"audio after stop keeps admission open",
       {{Step::bind, true}, {Step::start, true}, {Step::stop, true}, {Step::audio, false, 10}}, 2, 0, 0, false},
      {"stop before start", {{Step::bind, true}, {Step::stop, false}}, 0, 0, 0, false},
      {"second start and second stop",
       {{Step::bind, true}, {Step::start, true}, {Step::start, false}, {Step::stop, true}, {Step::stop, false}}, 2, 0,
       0, false},
      {"second bind", {{Step::bind, true}, {Step::bind, false}}, 0, 0, 0, false},
      {"empty audio queues nothing", {{Step::bind, true}, {Step::start, true}, {Step::audio, true, 0}}, 1, 0, 0, false},
      {"pieces coalesce up to 32 KiB",
       {{Step::bind, true}, {Step::start, true}, {Step::audio, true, 20000}, {Step::audio, true, 12768},
        {Step::audio, true, 1}},
       3, 32769, 0, false},
      {"audio over 512 KiB closes admission and drops the queue",
       {{Step::bind, true}, {Step::start, true}, {Step::audio, true, 32768}, {Step::audio, true, 491512},
        {Step::audio, false, 9}, {Step::audio, false, 1}, {Step::stop, false}},
       0, 0, 524280, true},
      {"a single piece over the payload limit",
       {{Step::bind, true}, {Step::start, true}, {Step::audio, false, 524289}}, 0, 0, 0, true},
      {"close admission stops everything",
       {{Step::bind, true}, {Step::start, true}, {Step::audio, true, 50}, {Step::close_admission, false},
        {Step::audio, false, 1}, {Step::stop, false}},
       0, 0, 50, true},
      {"close owner refuses bind and connect",
       {{Step::close_owner, true}, {Step::bind, false}, {Step::connect, false}}, 0, 0, 0, true},
      {"finish unconnected ends the transport",
       {{Step::bind, true}, {Step::start, true}, {Step::finish_unconnected, true}, {Step::connect, false}}, 0, 0, 0,
       true},
      {"finish unconnected refused once connected",
       {{Step::connect, true}, {Step::finish_unconnected, false}, {Step::bind, true}}, 0, 0, 0, false},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    auto opened = open_send_owner(*runtime, test_check);
    ASSERT_TRUE(opened.has_value());
    SendOwner& o = **opened;
    for (std::size_t i = 0; i < scenario.calls.size(); ++i) {
      EXPECT_EQ(run(o, scenario.calls[i]), scenario.calls[i].answer) << "call " << i;
    }
    const auto status = send_owner_status(o);
    EXPECT_EQ(status.queued_frames, scenario.queued_frames);
    EXPECT_EQ(status.queued_audio_bytes, scenario.queued_audio);
    EXPECT_EQ(status.dropped_audio_bytes, scenario.dropped_audio);
    EXPECT_EQ(status.admission_closed, scenario.admission_closed);
    EXPECT_FALSE(status.owner_lost);
  }
}

TEST_F(SendOwnerTest, FramesQueueInOrderAndCoalesceAudio) {
  bind_and_start();
  ASSERT_TRUE(admit_audio(*owner, std::string(20000, 'x')));
  ASSERT_TRUE(admit_audio(*owner, std::string(12768, 'y')));
  ASSERT_TRUE(admit_audio(*owner, "z"));
  ASSERT_TRUE(admit_stop(*owner));
  const auto frames = queued();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].kind, FrameKind::start);
  EXPECT_EQ(frames[0].payload, start_text());
  EXPECT_EQ(frames[1].kind, FrameKind::audio);
  EXPECT_EQ(frames[1].payload, std::string(20000, 'x') + std::string(12768, 'y'));
  EXPECT_EQ(frames[2].payload, "z");
  EXPECT_EQ(frames[3].kind, FrameKind::stop);
  EXPECT_EQ(frames[3].payload, R"({"type":"stop"})");
}

TEST_F(SendOwnerTest, BindTakeChecksTakeIdAndIdentity) {
  CaptureIdentityEnvelopeV1 legacy = envelope();
  legacy.identity_kind = IdentityKind::legacy_restore_v1;
  const struct {
    const char* name;
    CaptureIdentityEnvelopeV1 envelope;
    std::string take_id;
    bool answer;
  } cases[] = {
      {"ordinary", envelope(), "take-1", true},
      {"128-byte id", envelope(), std::string(128, 't'), true},
      {"129-byte id", envelope(), std::string(129, 't'), false},
      {"empty id", envelope(), "", false},
      {"id holding NUL", envelope(), std::string("ta\0ke", 5), false},
      {"legacy identity", legacy, "take-1", false},
      {"identity check fails", envelope("refused-uid"), "take-1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open_send_owner(*runtime, test_check);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(bind_take(**opened, c.envelope, c.take_id), c.answer);
    EXPECT_EQ(send_owner_status(**opened).take_bound, c.answer);
  }
}

TEST_F(SendOwnerTest, StartMessageMustNameTheBoundTake) {
  auto padded = [](std::size_t size) {
    std::string text = start_text();
    text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    bool answer;
  } cases[] = {
      {"matching", start_text(), true},
      {"take id one character off", start_text("take-2"), false},
      {"take id a prefix", start_text("take-"), false},
      {"type not start", R"({"type":"stop","takeId":"take-1"})", false},
      {"take id a number", R"({"type":"start","takeId":1})", false},
      {"not an object", R"(["start","take-1"])", false},
      {"not JSON", R"({"type":"start","takeId":"take-1")", false},
      {"empty", "", false},
      {"exactly 131072 bytes", padded(131072), true},
      {"131073 bytes", padded(131073), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open_send_owner(*runtime, test_check);
    ASSERT_TRUE(opened.has_value());
    SendOwner& o = **opened;
    ASSERT_TRUE(bind_take(o, envelope(), std::string(kTakeId)));
    EXPECT_EQ(admit_start(o, c.text), c.answer);
    const auto status = send_owner_status(o);
    EXPECT_EQ(status.start_admitted, c.answer);
    EXPECT_EQ(status.queued_frames, c.answer ? 1u : 0u);
  }
}

TEST_F(SendOwnerTest, StopWithAFullQueueClosesAdmission) {
  bind_and_start();
  {
    // The take side alone cannot fill the queue (audio coalesces within 512 KiB); the writer
    // being slow can leave it so.
    std::lock_guard lock(owner->shared().mutex);
    auto& s = owner->shared().state;
    while (s.frame_queue.size() < kMaxQueuedFrames) s.frame_queue.push_back({"a", FrameKind::audio});
    s.queued_audio_bytes = kMaxQueuedFrames - 1;
  }
  EXPECT_FALSE(admit_stop(*owner));
  const auto status = send_owner_status(*owner);
  EXPECT_TRUE(status.admission_closed);
  EXPECT_EQ(status.queued_frames, 0u);
  EXPECT_EQ(status.dropped_audio_bytes, kMaxQueuedFrames - 1);
  EXPECT_FALSE(admit_stop(*owner));
}

TEST_F(SendOwnerTest, DroppedBytesSaturate) {
  bind_and_start();
  ASSERT_TRUE(admit_audio(*owner, std::string(10, 'a')));
  {
    std::lock_guard lock(owner->shared().mutex);
    owner->shared().state.dropped_audio_bytes = UINT64_MAX - 3;
  }
  close_admission(*owner);
  EXPECT_EQ(send_owner_status(*owner).dropped_audio_bytes, UINT64_MAX);
}

TEST_F(SendOwnerTest, ClaimsAreNumberedAndSettledByTheTakeSide) {
  EXPECT_EQ(claim_send_owner(*owner), std::make_pair(true, std::uint64_t{1}));
  EXPECT_EQ(claim_send_owner(*owner), std::make_pair(true, std::uint64_t{2}));
  EXPECT_EQ(release_claim(*owner, 1, true), FrameKind::claim);
  EXPECT_FALSE(send_owner_status(*owner).send_failed);
  EXPECT_EQ(release_claim(*owner, 1, true), std::nullopt);
  EXPECT_EQ(release_claim(*owner, 99, true), std::nullopt);
  EXPECT_EQ(release_claim(*owner, 2, false), FrameKind::claim);
  auto status = send_owner_status(*owner);
  EXPECT_TRUE(status.send_failed);
  EXPECT_EQ(status.unsettled_entries, 0u);
  close_owner(*owner);
  EXPECT_EQ(claim_send_owner(*owner), std::make_pair(false, std::uint64_t{0}));
}

TEST_F(SendOwnerTest, ClaimsStopAt512UnsettledEntries) {
  for (std::size_t i = 0; i < kMaxUnsettledEntries; ++i) ASSERT_TRUE(claim_send_owner(*owner).first);
  EXPECT_EQ(claim_send_owner(*owner), std::make_pair(false, std::uint64_t{0}));
  ASSERT_TRUE(release_claim(*owner, 7, true).has_value());
  EXPECT_EQ(claim_send_owner(*owner), std::make_pair(true, std::uint64_t{513}));
}

TEST_F(SendOwnerTest, ReleaseClaimLeavesOtherEntriesAlone) {
  {
    std::lock_guard lock(owner->shared().mutex);
    owner->shared().state.unsettled.emplace(5, detail::UnsettledEntry{std::nullopt, 10, false, FrameKind::audio});
  }
  EXPECT_EQ(release_claim(*owner, 5, true), std::nullopt);
  EXPECT_EQ(send_owner_status(*owner).unsettled_entries, 1u);
  // A frame entry keeps an unconnected owner from finishing.
  EXPECT_FALSE(finish_unconnected(*owner));
}

TEST_F(SendOwnerTest, DrainedOwnerRetiresItsInvocation) {
  const auto [claimed, number] = claim_send_owner(*owner);
  ASSERT_TRUE(claimed);
  ASSERT_TRUE(finish_unconnected(*owner));
  auto status = send_owner_status(*owner);
  EXPECT_FALSE(status.drained);
  EXPECT_TRUE(status.only_claims_left);
  EXPECT_EQ(retire_when_drained(*owner, 0ms), Retired(false));
  ASSERT_EQ(release_claim(*owner, number, true), FrameKind::claim);
  status = send_owner_status(*owner);
  EXPECT_TRUE(status.drained);
  EXPECT_TRUE(status.only_claims_left);
  EXPECT_EQ(retire_eventually(*owner), Retired(true));
  EXPECT_FALSE(invocation_is_live(owner->owner_invocation()));
  // A drained owner is never lost, even once its invocation has ended.
  EXPECT_FALSE(send_owner_status(*owner).owner_lost);
}

TEST_F(SendOwnerTest, RetireAnswersFalseWhileTheMutexIsHeld) {
  ASSERT_TRUE(finish_unconnected(*owner));
  std::unique_lock held(owner->shared().mutex);
  Retired answer;
  std::thread other([&] { answer = retire_when_drained(*owner, kBound); });
  other.join();
  held.unlock();
  EXPECT_EQ(answer, Retired(false));
  EXPECT_EQ(retire_eventually(*owner), Retired(true));
}

TEST_F(SendOwnerTest, CancelledInvocationLosesTheOwner) {
  bind_and_start();
  ASSERT_TRUE(admit_audio(*owner, std::string(1000, 'a')));
  cancel_invocation(owner->owner_invocation());
  const auto status = send_owner_status(*owner);
  EXPECT_TRUE(status.owner_lost);
  EXPECT_TRUE(status.admission_closed);
  EXPECT_TRUE(status.attach_closed);
  EXPECT_EQ(status.queued_frames, 0u);
  EXPECT_EQ(status.queued_audio_bytes, 0u);
  EXPECT_EQ(status.dropped_audio_bytes, 1000u);
  EXPECT_FALSE(admit_audio(*owner, "a"));
}

TEST_F(SendOwnerTest, OpenOnARuntimeThreadIsReentrant) {
  auto invocation = register_invocation(*runtime);
  ASSERT_TRUE(invocation.has_value());
  auto runtime_copy = *runtime;
  auto reply = submit_invocation(*invocation, [](DictationRuntime rt) -> boost::asio::awaitable<bool> {
    auto opened = open_send_owner(rt, test_check);
    co_return !opened && opened.error() == RuntimeError::Reentrant;
  }(runtime_copy));
  ASSERT_TRUE(reply.has_value());
  auto got = reply->recv_for(kBound);
  ASSERT_TRUE(got.has_value() && got->has_value());
  EXPECT_TRUE(**got);
}

class ProgressTest : public SendOwnerTest {
 protected:
  // Runs wait_progress on the runtime; the receiver answers once it completed.
  ReplyReceiver<void> wait_on_runtime() {
    auto submitted = submit_invocation<void>(*waiter, wait_progress(owner));
    EXPECT_TRUE(submitted.has_value());
    return std::move(*submitted);
  }
  void SetUp() override {
    SendOwnerTest::SetUp();
    auto h = register_invocation(*runtime);
    ASSERT_TRUE(h.has_value());
    waiter.emplace(std::move(*h));
  }
  std::optional<InvocationHandle> waiter;
};

TEST_F(ProgressTest, AChangeBeforeTheWaitLeavesOnePermit) {
  bind_and_start();  // the accepted start wakes
  ASSERT_TRUE(admit_audio(*owner, "a"));  // a second wake stores nothing more
  auto first = wait_on_runtime();
  EXPECT_TRUE(first.recv_for(kBound).has_value());
  EXPECT_FALSE(owner->progress_signal().has_permit());
}

TEST_F(ProgressTest, AWaiterReturnsAtTheNextChange) {
  auto pending = wait_on_runtime();
  // Refusals change nothing and do not wake.
  EXPECT_FALSE(admit_audio(*owner, "a"));
  EXPECT_EQ(pending.recv_for(100ms).error(), RecvError::TimedOut);
  mark_sealed(*owner);
  EXPECT_TRUE(pending.recv_for(kBound).has_value());
  EXPECT_TRUE(send_owner_status(*owner).sealed);
}

TEST_F(ProgressTest, CancellingTheWaiterEndsItsWait) {
  auto pending = wait_on_runtime();
  cancel_invocation(*waiter);
  auto got = pending.recv_for(kBound);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Reply<void>(std::unexpected(RuntimeError::Closed)));
  // The wake that follows is kept for the next waiter, not lost to the cancelled one.
  mark_sealed(*owner);
  EXPECT_TRUE(owner->progress_signal().has_permit());
}

}  // namespace
}  // namespace zuvo::dictation_runtime
