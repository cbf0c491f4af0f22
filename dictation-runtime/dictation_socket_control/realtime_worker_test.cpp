#include "dictation-runtime/dictation_socket_control/realtime_worker.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/named_thread.h"
#include "dictation-runtime/dictation_socket_control/session_test_support.h"
#include "testing/fake_cloud.h"

namespace zuvo::dictation_runtime {
namespace {

namespace ds = desktop::dictation_socket;

EffectDescriptor descriptor(EffectKind kind) {
  EffectDescriptor d;
  d.kind = kind;
  return d;
}
using testing::RecordingObserver;
using testing::eventually;
using namespace std::chrono_literals;

constexpr std::string_view kStart = R"({"type":"start","takeId":"take-1","sampleRate":16000})";
constexpr std::string_view kFinal = R"({"type":"final","text":"hello there"})";

TakeRecord take_record() {
  TakeRecord take;
  take.capture.take_key.uid = "capture-uid";
  take.logical_take_id = "take-1";
  take.start = std::string(kStart);
  return take;
}

// What the fake service saw on its side of the line.
struct ServiceSide {
  std::mutex mutex;
  std::optional<std::string> authorization;
  std::vector<zuvo::testing::FakeWebSocketMessage> received;
  bool peer_gone = false;

  void add(zuvo::testing::FakeWebSocketMessage m) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(m));
  }
  std::vector<zuvo::testing::FakeWebSocketMessage> messages() {
    std::lock_guard lock(mutex);
    return received;
  }
};

std::vector<std::string> server_texts(const std::vector<ControlEvent>& inputs) {
  std::vector<std::string> out;
  for (const auto& input : inputs) {
    if (const auto* m = std::get_if<event::ServerMessage>(&input)) out.push_back(m->text);
  }
  return out;
}

class RealtimeWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = start_dictation_runtime(8);
    ASSERT_TRUE(started.has_value());
    runtime.emplace(std::move(*started));
    auto opened = open_send_owner(*runtime, nullptr);
    ASSERT_TRUE(opened.has_value());
    owner = *opened;
    ASSERT_TRUE(bind_take(*owner, take_record().capture, "take-1"));
    ASSERT_TRUE(admit_start(*owner, std::string(kStart)));
    control = std::make_shared<SocketControl>(owner, std::make_shared<DriverWake>(), false);
    observer = std::make_shared<RecordingObserver>(std::make_shared<SocketControlObserver>(control, nullptr));
  }

  // Opens the line with the control's first effect and starts the worker.
  void start_worker() {
    {
      std::lock_guard lock(control->mutex);
      auto [accepted, id] = push_effect(control->record, descriptor(EffectKind::OpenSocket),
                                        effect::OpenSocket{cloud.ws_base_url() + "/v1/realtime",
                                                           base::SecretString("Bearer session-token"), "beta"});
      ASSERT_TRUE(accepted);
      socket_id = id;
    }
    auto first = take_control_batch(*control);
    ASSERT_TRUE(first);
    auto started = start_realtime_worker(control, SessionHandles{observer, owner, nullptr, nullptr}, std::move(*first),
                                         10s, SessionSettings{nullptr, cloud.certificate_pem()});
    ASSERT_TRUE(started.has_value()) << started.error().message;
    worker = std::move(*started);
  }
  // The control's audio pump, played by the test: one range of the spool for the session to read.
  void pump_audio(std::uint64_t offset, std::uint64_t length) {
    std::lock_guard lock(control->mutex);
    EffectDescriptor d = descriptor(EffectKind::SendAudio);
    d.offset = offset;
    d.length = length;
    ASSERT_TRUE(push_effect(control->record, d, effect::SendAudio{take_record(), offset, length}).first);
  }
  template <class F>
  auto with_record(F&& f) {
    std::lock_guard lock(control->mutex);
    return f(control->record);
  }
  bool connected() {
    return observer->wait_until([&](const auto& in) { return testing::result_for(in, socket_id, false) != nullptr; });
  }

  zuvo::testing::FakeCloud cloud{{.tls = true}};
  std::optional<DictationRuntime> runtime;
  std::shared_ptr<SendOwner> owner;
  std::shared_ptr<SocketControl> control;
  std::shared_ptr<RecordingObserver> observer;
  std::uint64_t socket_id = 0;
  std::unique_ptr<RealtimeWorker> worker;
};

TEST_F(RealtimeWorkerTest, ATakeIsStreamedEndToEndAndTheFinalMessageReachesTheControl) {
  auto service = std::make_shared<ServiceSide>();
  cloud.websocket("/v1/realtime", [service](zuvo::testing::FakeWebSocket& ws) {
    {
      std::lock_guard lock(service->mutex);
      service->authorization = ws.upgrade_request().header("Authorization");
    }
    while (auto m = ws.receive()) {
      const bool stop = !m->binary && m->data == R"({"type":"stop"})";
      service->add(std::move(*m));
      if (stop) ws.send_text(kFinal);
    }
    std::lock_guard lock(service->mutex);
    service->peer_gone = true;
  });
  start_worker();
  ASSERT_TRUE(connected());
  std::vector<std::string> names;
  for (const auto& t : base::named_threads()) names.push_back(t.name);
  EXPECT_NE(std::ranges::find(names, "zuvo-realtime"), names.end());
  EXPECT_NE(std::ranges::find(names, "zuvo-realtime-wait"), names.end());

  auto spool = ds::new_shared_capture();
  std::string audio;
  for (int i = 0; i < 6400; ++i) audio.push_back(static_cast<char>(i % 251));
  ASSERT_TRUE(spool->write(std::string_view(audio).substr(0, 3200)));
  ASSERT_TRUE(worker->commands.send(command::SetTake{take_record(), spool}));
  ASSERT_TRUE(spool->write(std::string_view(audio).substr(3200)));
  pump_audio(0, 3200);
  pump_audio(3200, 3200);
  ASSERT_TRUE(eventually([&] { return with_record([](auto& r) { return r.admitted_bytes; }) == 6400u; }));
  ASSERT_TRUE(admit_stop(*owner));

  ASSERT_TRUE(observer->wait_until([](const auto& in) { return !server_texts(in).empty(); }));
  EXPECT_EQ(server_texts(observer->inputs()), std::vector<std::string>{std::string(kFinal)});

  const auto messages = service->messages();
  ASSERT_GE(messages.size(), 3u);
  EXPECT_FALSE(messages.front().binary);
  EXPECT_EQ(messages.front().data, kStart);
  std::string streamed;
  std::vector<std::string> texts;
  for (const auto& m : messages) {
    if (m.binary) streamed += m.data;
    else texts.push_back(m.data);
  }
  EXPECT_EQ(streamed, audio);
  // The stop is the last text but for keep-alive pings, which may still be on their way.
  std::vector<std::string> not_pings;
  for (const auto& t : texts) {
    if (!t.starts_with(R"({"type":"ping")")) not_pings.push_back(t);
  }
  ASSERT_GE(not_pings.size(), 2u);
  EXPECT_EQ(not_pings.back(), R"({"type":"stop"})");
  {
    std::lock_guard lock(service->mutex);
    EXPECT_EQ(service->authorization, "Bearer session-token");
  }
  // The spool's growth was reported, and the message numbered from 1 with the flags of what went out.
  bool spool_reported = false;
  for (const auto& input : observer->inputs()) {
    if (const auto* p = std::get_if<event::SpoolProgress>(&input)) spool_reported |= p->spooled_bytes == 6400;
    if (const auto* a = std::get_if<event::MessageAvailable>(&input)) {
      EXPECT_EQ(a->sequence, 1u);
      EXPECT_EQ(a->connection, socket_id);
      EXPECT_EQ(a->flag, 3);
    }
  }
  EXPECT_TRUE(spool_reported);

  worker.reset();  // Stop: the line is closed from this side
  EXPECT_TRUE(with_record([](auto& r) { return r.finished; }));
  const SendOwnerStatus status = send_owner_status(*owner);
  EXPECT_TRUE(status.transport_ended && status.transport_end_confirmed);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(service->mutex);
    return service->peer_gone;
  }));
}

TEST_F(RealtimeWorkerTest, ARefusedUpgradeEndsTheConnectionWithItsStatus) {
  const struct {
    int status;
    std::string_view label;
  } cases[] = {{401, "authorization_refused"}, {302, "redirect_refused"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    SetUp();
    cloud.route("GET", "/v1/realtime", [&](const auto&) { return zuvo::testing::FakeResponse{c.status, {}, ""}; });
    start_worker();
    ASSERT_TRUE(eventually([&] { return with_record([](auto& r) { return r.finished; }); }));
    with_record([&](ControlRecord& r) {
      EXPECT_EQ(r.reason, "transport_ended");
      EXPECT_EQ(classify_transport_failure(r.transport_failure).name, c.label);
      EXPECT_FALSE(r.connected);
      return 0;
    });
    worker.reset();
  }
}

TEST_F(RealtimeWorkerTest, ALineDroppedMidTakeEndsTheConnectionWithThePeersCode) {
  cloud.websocket("/v1/realtime", [](zuvo::testing::FakeWebSocket& ws) {
    (void)ws.receive();  // the start
    ws.close(4001, "gone");
  });
  start_worker();
  ASSERT_TRUE(eventually([&] { return with_record([](auto& r) { return r.finished; }); }));
  with_record([&](ControlRecord& r) {
    EXPECT_EQ(r.reason, "transport_ended");
    EXPECT_TRUE(r.transport_failure && r.transport_failure->close_code_present);
    EXPECT_EQ(r.transport_failure ? r.transport_failure->close_code : 0, 4001);
    return 0;
  });
  EXPECT_TRUE(send_owner_status(*owner).transport_end_confirmed);
  EXPECT_FALSE(admit_audio(*owner, "late audio"));
  worker.reset();  // never hangs on a line that is gone
}

TEST_F(RealtimeWorkerTest, MalformedAndUnmatchedMessagesAreRelayedAndTheLineStays) {
  auto sent = std::make_shared<std::atomic<bool>>(false);
  cloud.websocket("/v1/realtime", [sent](zuvo::testing::FakeWebSocket& ws) {
    (void)ws.receive();
    ws.send_text("not json{");
    ws.send_text(R"({"type":"pong","nonce":"never-sent"})");
    ws.send_binary(std::string("\x01\x02", 2));
    sent->store(true);
    while (ws.receive()) {
    }
  });
  start_worker();
  ASSERT_TRUE(observer->wait_until([](const auto& in) { return server_texts(in).size() == 3; }));
  EXPECT_EQ(server_texts(observer->inputs()),
            (std::vector<std::string>{"not json{", R"({"type":"pong","nonce":"never-sent"})", std::string("\x01\x02", 2)}));
  EXPECT_FALSE(with_record([](auto& r) { return r.finished; }));
  worker.reset();
  EXPECT_TRUE(with_record([](auto& r) { return r.finished; })) << "closed from this side on Stop";
}

// The session alone: a command queue that closes without a Stop finishes it the same way.
TEST(RealtimeSessionLoop, AClosedCommandQueueFinishesLikeStop) {
  auto started = start_dictation_runtime(4);
  ASSERT_TRUE(started.has_value());
  auto owner = open_send_owner(*started, nullptr);
  ASSERT_TRUE(owner.has_value());
  auto observer = std::make_shared<RecordingObserver>();
  CommandQueue queue = make_command_queue();
  RealtimeSession session(SessionHandles{observer, *owner, nullptr, nullptr}, SessionSettings{}, std::move(queue.receiver));
  session.pending_claim = PendingClaim{"https://127.0.0.1", {}, 0, std::chrono::steady_clock::now() + 1h, 9};
  auto thread = base::NamedThread::spawn("zuvo-realtime", [&] { run_realtime_session(session); });
  ASSERT_TRUE(thread.has_value());
  ASSERT_TRUE(queue.sender.send(command::Nudge{}));
  queue.sender.release();
  ASSERT_TRUE(thread->join().has_value());
  // The parked claim is reported refused when the session finishes.
  const auto inputs = observer->inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(std::get<event::EffectResult>(inputs[0]).id, 9u);
  EXPECT_TRUE(std::holds_alternative<result::Other>(std::get<event::EffectResult>(inputs[0]).result));
}

TEST(RealtimeWaitLoop, ABatchForAWorkerThatEndedIsDroppedAndTheLoopLeaves) {
  auto started = start_dictation_runtime(4);
  ASSERT_TRUE(started.has_value());
  auto owner = open_send_owner(*started, nullptr);
  ASSERT_TRUE(owner.has_value());
  auto control = std::make_shared<SocketControl>(*owner, std::make_shared<DriverWake>(), false);
  CommandQueue queue = make_command_queue();
  queue.receiver.release();
  {
    std::lock_guard lock(control->mutex);
    ASSERT_TRUE(push_effect(control->record, descriptor(EffectKind::SendPing), effect::SendPing{"{}"}).first);
  }
  realtime_wait_loop(std::make_shared<std::atomic<bool>>(false), control, std::move(queue.sender));
  SUCCEED() << "left instead of waiting on";
}

TEST(RealtimeWaitLoop, AStopFlagSetFirstLeavesWithoutTakingAnything) {
  auto started = start_dictation_runtime(4);
  ASSERT_TRUE(started.has_value());
  auto owner = open_send_owner(*started, nullptr);
  ASSERT_TRUE(owner.has_value());
  auto control = std::make_shared<SocketControl>(*owner, std::make_shared<DriverWake>(), false);
  {
    std::lock_guard lock(control->mutex);
    ASSERT_TRUE(push_effect(control->record, descriptor(EffectKind::SendPing), effect::SendPing{"{}"}).first);
  }
  CommandQueue queue = make_command_queue();
  realtime_wait_loop(std::make_shared<std::atomic<bool>>(true), control, CommandSender(queue.sender));
  EXPECT_EQ(queue.receiver.receive(0ms).status, Received::Status::empty);
  EXPECT_TRUE(take_control_batch(*control).has_value()) << "the queued effect is still there";
}

TEST(WorkerCommands, SendsFailOnceTheReceiverIsGoneAndHandTheCommandBack) {
  CommandQueue queue = make_command_queue();
  CommandSender second(queue.sender);
  ASSERT_TRUE(queue.sender.send(command::Nudge{}));
  queue.sender.release();
  EXPECT_EQ(queue.receiver.receive(0ms).status, Received::Status::command);
  EXPECT_EQ(queue.receiver.receive(0ms).status, Received::Status::empty) << "one sender is left";
  queue.receiver.release();
  auto refused = second.send(command::Stop{});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<command::Stop>(refused.error()));
}

}  // namespace
}  // namespace zuvo::dictation_runtime
