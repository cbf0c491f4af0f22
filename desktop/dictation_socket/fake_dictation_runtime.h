#pragma once
// A scripted dictation runtime for tests: each build step can be told to fail, every line is
// recorded with its spec, callback, claims and closes, and closes can be held to show that a
// caller does not wait for them. Thread-safe; its connections may outlive it.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/dictation_socket/dictation_runtime.h"

namespace zuvo::desktop::dictation_socket {

class FakeDictationRuntime final : public DictationRuntime {
 public:
  struct Line {
    SocketClientSpec spec;
    LineCallback callback;
    std::chrono::seconds limit{0};
    std::vector<TakeRequest> claims;
    std::shared_ptr<CaptureBuffer> audio;  // the claimed take's audio, as the line would stream it
    std::optional<std::chrono::seconds> closed_within;
    bool ended = false;
    bool released = false;  // the connection object was destroyed
  };

  // Scripts (set before the call they affect).
  void fail_executor(std::optional<TakeExecutorError> error);
  void fail_session(std::optional<std::string> code);
  void fail_client(std::optional<std::string> code);
  void fail_thread(std::optional<std::string> code);
  // Answer of the next claims: accepted, refused, or an executor error.
  void answer_claims(std::expected<bool, TakeExecutorError> answer);
  // While held, close_within blocks until release_closes().
  void hold_closes();
  void release_closes();

  std::size_t line_count() const;
  Line line(std::size_t index) const;
  // Marks a line ended, as a service hang-up does.
  void end_line(std::size_t index);
  // Sends `event` through the line's callback, as the line's thread would.
  void emit(std::size_t index, const LineEvent& event);
  // Waits until `count` closes have finished (or begun, for held closes) or `limit` passed.
  bool wait_closes(std::size_t count, std::chrono::milliseconds limit) const;
  std::size_t sessions_opened() const;

  std::expected<std::shared_ptr<TakeExecutor>, TakeExecutorError> take_executor_new(std::size_t capacity) override;
  base::Result<std::shared_ptr<SendSession>> open_send_session(TakeExecutor& executor) override;
  base::Result<std::unique_ptr<SocketClient>> build_socket_client(const std::shared_ptr<SendSession>& session,
                                                                  SocketClientSpec spec) override;
  base::Result<std::unique_ptr<RealtimeConnection>> start_connection_wait(std::unique_ptr<SocketClient> client,
                                                                          std::shared_ptr<SendSession> session,
                                                                          LineCallback callback,
                                                                          std::chrono::seconds limit) override;

 private:
  struct State {
    std::mutex mu;
    std::condition_variable changed;
    std::optional<TakeExecutorError> executor_error;
    std::optional<std::string> session_error, client_error, thread_error;
    std::expected<bool, TakeExecutorError> claim_answer = true;
    bool hold_closes = false;
    std::size_t closes = 0;
    std::size_t sessions = 0;
    std::vector<Line> lines;
  };
  friend class FakeConnection;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zuvo::desktop::dictation_socket
