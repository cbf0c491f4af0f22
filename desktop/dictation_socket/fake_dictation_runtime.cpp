#include "desktop/dictation_socket/fake_dictation_runtime.h"

namespace zuvo::desktop::dictation_socket {
namespace {
class FakeExecutor final : public TakeExecutor {};
class FakeSession final : public SendSession {};
class FakeClient final : public SocketClient {
 public:
  SocketClientSpec spec;
};
}  // namespace

class FakeConnection final : public RealtimeConnection {
 public:
  FakeConnection(std::shared_ptr<FakeDictationRuntime::State> state, std::size_t index)
      : state_(std::move(state)), index_(index) {}
  ~FakeConnection() override {
    std::lock_guard lock(state_->mu);
    state_->lines[index_].released = true;
    state_->changed.notify_all();
  }

  std::expected<bool, TakeExecutorError> claim(TakeRequest request, std::shared_ptr<CaptureBuffer> audio) override {
    std::lock_guard lock(state_->mu);
    auto& line = state_->lines[index_];
    if (!state_->claim_answer) return std::unexpected(state_->claim_answer.error());
    if (!line.claims.empty() || line.ended || !*state_->claim_answer) return false;
    line.claims.push_back(std::move(request));
    line.audio = std::move(audio);
    return true;
  }

  void close_within(std::chrono::seconds limit) override {
    std::unique_lock lock(state_->mu);
    auto& line = state_->lines[index_];
    line.closed_within = limit;
    line.ended = true;
    ++state_->closes;
    state_->changed.notify_all();
    state_->changed.wait(lock, [&] { return !state_->hold_closes; });
  }

  bool ended() const override {
    std::lock_guard lock(state_->mu);
    return state_->lines[index_].ended;
  }

 private:
  std::shared_ptr<FakeDictationRuntime::State> state_;
  std::size_t index_;
};

void FakeDictationRuntime::fail_executor(std::optional<TakeExecutorError> error) {
  std::lock_guard lock(state_->mu);
  state_->executor_error = error;
}
void FakeDictationRuntime::fail_session(std::optional<std::string> code) {
  std::lock_guard lock(state_->mu);
  state_->session_error = std::move(code);
}
void FakeDictationRuntime::fail_client(std::optional<std::string> code) {
  std::lock_guard lock(state_->mu);
  state_->client_error = std::move(code);
}
void FakeDictationRuntime::fail_thread(std::optional<std::string> code) {
  std::lock_guard lock(state_->mu);
  state_->thread_error = std::move(code);
}
void FakeDictationRuntime::answer_claims(std::expected<bool, TakeExecutorError> answer) {
  std::lock_guard lock(state_->mu);
  state_->claim_answer = answer;
}
void FakeDictationRuntime::hold_closes() {
  std::lock_guard lock(state_->mu);
  state_->hold_closes = true;
}
void FakeDictationRuntime::release_closes() {
  std::lock_guard lock(state_->mu);
  state_->hold_closes = false;
  state_->changed.notify_all();
}

std::size_t FakeDictationRuntime::line_count() const {
  std::lock_guard lock(state_->mu);
  return state_->lines.size();
}
FakeDictationRuntime::Line FakeDictationRuntime::line(std::size_t index) const {
  std::lock_guard lock(state_->mu);
  return state_->lines.at(index);
}
void FakeDictationRuntime::end_line(std::size_t index) {
  std::lock_guard lock(state_->mu);
  state_->lines.at(index).ended = true;
}
void FakeDictationRuntime::emit(std::size_t index, const LineEvent& event) {
  LineCallback callback;
  {
    std::lock_guard lock(state_->mu);
    callback = state_->lines.at(index).callback;
  }
  if (callback) callback(event);
}
bool FakeDictationRuntime::wait_closes(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mu);
  return state_->changed.wait_for(lock, limit, [&] { return state_->closes >= count; });
}
std::size_t FakeDictationRuntime::sessions_opened() const {
  std::lock_guard lock(state_->mu);
  return state_->sessions;
}

std::expected<std::shared_ptr<TakeExecutor>, TakeExecutorError> FakeDictationRuntime::take_executor_new(std::size_t) {
  std::lock_guard lock(state_->mu);
  if (state_->executor_error) return std::unexpected(*state_->executor_error);
  return std::make_shared<FakeExecutor>();
}

base::Result<std::shared_ptr<SendSession>> FakeDictationRuntime::open_send_session(TakeExecutor&) {
  std::lock_guard lock(state_->mu);
  if (state_->session_error) return base::fail(*state_->session_error);
  ++state_->sessions;
  return std::make_shared<FakeSession>();
}

base::Result<std::unique_ptr<SocketClient>> FakeDictationRuntime::build_socket_client(
    const std::shared_ptr<SendSession>&, SocketClientSpec spec) {
  std::lock_guard lock(state_->mu);
  if (state_->client_error) return base::fail(*state_->client_error);
  auto client = std::make_unique<FakeClient>();
  client->spec = std::move(spec);
  return client;
}

base::Result<std::unique_ptr<RealtimeConnection>> FakeDictationRuntime::start_connection_wait(
    std::unique_ptr<SocketClient> client, std::shared_ptr<SendSession>, LineCallback callback,
    std::chrono::seconds limit) {
  std::lock_guard lock(state_->mu);
  if (state_->thread_error) return base::fail(*state_->thread_error);
  Line line;
  line.spec = static_cast<FakeClient&>(*client).spec;
  line.callback = std::move(callback);
  line.limit = limit;
  state_->lines.push_back(std::move(line));
  return std::make_unique<FakeConnection>(state_, state_->lines.size() - 1);
}

}  // namespace zuvo::desktop::dictation_socket
